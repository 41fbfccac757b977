#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// Contrast ratio of two colours as the web accessibility guidelines define
// it: 1 for the same colour, 21 for black on white. Text is readable from
// about 3 for large text and 4.5 for small.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
