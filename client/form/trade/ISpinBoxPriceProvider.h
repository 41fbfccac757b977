#pragma once

#include <QString>

// What a named price in a DoubleSpinBoxPriceEx is worth and how the field
// writes a value; implemented by the field's owner, which outlives the field.
// Never deleted through this interface (the destructor is protected).
class ISpinBoxPriceProvider
{
public:
    // Value of a text that is not a number; *ok (when given) tells whether
    // there was one.
    virtual double valueFromText(const QString &text, bool *ok) = 0;
    // Display text of a value.
    virtual QString textFromValue(double value) = 0;

protected:
    ~ISpinBoxPriceProvider() = default;
};
