#pragma once

#include <QDoubleSpinBox>

class ISpinBoxPriceProvider;

// A price field that keeps what the trader types, a sign included, for the
// order path to take or refuse naming the field (OrderPriceRule). With a
// provider it also takes the five named prices ("排队价", "对手价", "市价",
// "最新价", "超价"): the owner's provider says what a name is worth and how
// a value is written. Without one it is a plain number box (the
// conditional-order dialogs' price boxes). Range, decimals and enabling are
// the owner's; a range that admits negative numbers keeps a typed "-5" when
// the box is left, where a range from 0 would put it back to 0. GUI thread.
class DoubleSpinBoxPriceEx : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit DoubleSpinBoxPriceEx(QWidget *parent = nullptr);

    // A named price (with a provider) or a number is Acceptable; a prefix of
    // a named price (the empty text too) or the start of a number (a lone
    // sign) is Intermediate, so "-5" stays what was typed for the order path
    // to refuse instead of becoming 5; anything else is Invalid.
    QValidator::State validate(QString &input, int &pos) const override;
    // The number, else the provider's value of a name, else -1.0.
    double valueFromText(const QString &text) const override;
    // The provider's text; without a provider the number with the box's
    // decimals.
    QString textFromValue(double value) const override;

    // Not owned; null until the owner has built its form.
    ISpinBoxPriceProvider *provider = nullptr;

signals:
    // The text the box shows may have changed: typed, set as a value, or
    // put back to the value when the trader leaves a text the box cannot
    // hold (the box changes its text then without a signal of its own).
    void shownTextChanged(const QString &text);
};
