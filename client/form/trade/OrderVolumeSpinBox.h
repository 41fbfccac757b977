#pragma once

#include <QSpinBox>

// The volume box of the order entries. It keeps a sign, 0 or a negative
// number as the trader types it, where a plain spin box drops the keys it
// cannot take (so "-3" became 3 and "0" stood beside a total of 1): the
// order path reads text() through OrderVolumeRule and refuses such a volume
// naming the field. The arrows, the wheel and leaving the box keep to the
// range as ever.
class OrderVolumeSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit OrderVolumeSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;

signals:
    // The text the box shows may have changed: typed, set as a value, or
    // put back to the value when the trader leaves a text no order takes
    // (the box changes its text then without a signal of its own).
    void shownTextChanged(const QString &text);
};
