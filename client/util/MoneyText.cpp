/*
 * Formats figures after rounding them to whole cents, halves away from zero: -0.004 becomes -0.4
 * cents, rounds to -0 and prints as 0.00.
 */
#include "util/MoneyText.h"

#include <cmath>

double MoneyText::toCent(double value)
{
    if (!std::isfinite(value))
        return value;
    const double cents = std::round(value * 100.0);
    // Adding 0.0 turns -0 into 0.
    return cents / 100.0 + 0.0;
}

QString MoneyText::amount(double value)
{
    return QString::asprintf("%.2f", toCent(value));
}

QString MoneyText::percent(double ratio)
{
    if (!std::isfinite(ratio))
        return QStringLiteral("--");
    return amount(ratio * 100.0) + QLatin1Char('%');
}
