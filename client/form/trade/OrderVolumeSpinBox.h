#pragma once

#include "form/trade/SpinBoxTypedText.h"

#include <QSpinBox>

// The volume box of the order entries and dialogs, and the whole-number box
// of the dialogs' counts and ticks. It keeps what the trader types, a sign,
// 0, an empty box or a letter included, where a plain spin box drops the
// keys it cannot take ("-3" became 3, "1O" became 1) and puts its last value
// back when it is left: the reader takes text() through its rule and
// refuses such a number naming the field. The arrows, the wheel and a value
// the program sets keep to the range as ever.
class OrderVolumeSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit OrderVolumeSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;

signals:
    // The text the box shows may have changed: typed or set as a value.
    void shownTextChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    QString textFromValue(int value) const override;

private:
    SpinBoxTypedText m_typed;
};
