#pragma once

#include "form/trade/SpinBoxTypedText.h"

#include <QDoubleSpinBox>

class ISpinBoxPriceProvider;

// A price field that keeps what the trader types, for the order path to
// take or refuse naming the field (OrderPriceRule): a sign, an empty box,
// a letter or "1e20" stay as typed when the box is left, where a plain box
// drops the keys it cannot take ("1e20" became 120) and puts its last value
// back. With a provider it also takes the five named prices ("排队价",
// "对手价", "市价", "最新价", "超价"): the owner's provider says what a name
// is worth and how a value is written. Without one it is a number box (the
// conditional-order dialogs' prices, amounts and ticks). Range, decimals and
// enabling are the owner's. GUI thread.
class DoubleSpinBoxPriceEx : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit DoubleSpinBoxPriceEx(QWidget *parent = nullptr);

    // A named price (with a provider) or a number is Acceptable; anything
    // else is Intermediate, kept for the order path to refuse. Never
    // Invalid: a dropped key would change the number typed.
    QValidator::State validate(QString &input, int &pos) const override;
    // The number, else the provider's value of a name, else -1.0.
    double valueFromText(const QString &text) const override;
    // The provider's text; without a provider the number with the box's
    // decimals.
    QString textFromValue(double value) const override;
    // The arrows and the wheel: aboutToStep first, so that an owner showing
    // a named price lets the step write a number.
    void stepBy(int steps) override;

    // Not owned; null until the owner has built its form.
    ISpinBoxPriceProvider *provider = nullptr;

signals:
    // The text the box shows may have changed: typed or set as a value.
    void shownTextChanged(const QString &text);
    // The trader typed into the box (the program's writes do not count).
    void textTyped(const QString &text);
    // The arrows or the wheel are about to step the box's value.
    void aboutToStep();

protected:
    bool event(QEvent *event) override;

private:
    SpinBoxTypedText m_typed;
};
