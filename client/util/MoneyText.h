#pragma once

#include <QString>

// Texts of money figures (profits, margins, funds) and of ratios between
// them, to the cent. A figure made of prices carries binary noise far below
// a cent; rounded to the cent, a noise below zero is no loss and reads 0.00,
// never "-0.00". Any thread.
class MoneyText
{
public:
    // The figure rounded to the cent, with 0 for anything that rounds to it
    // (never -0, which "%g" and "%.2f" print with its sign).
    static double toCent(double value);
    // Two decimals: 4800.00, -200.00, 0.00.
    static QString amount(double value);
    // The ratio in percent with two decimals and "%" (0.35 reads "35.00%");
    // "--" for a ratio that has no value (not finite: no cost, no equity).
    static QString percent(double ratio);
};
