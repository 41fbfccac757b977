#pragma once

#include <QColor>
#include <QPen>
#include <QString>

namespace QuoteDisplay {

// Pens and number texts shared by the graphs. Widths are nominal pixels,
// divided by the device pixel ratio so that they are screen pixels. Number
// texts come from QString::number with a bounded digit count, never from a
// format string built from data.
class QdGraphStyle
{
public:
    // Decimals a value text may carry; precisions outside are clamped.
    static constexpr int maxDecimals = 10;

    static QPen pen(const QColor &color, double width, double pixelRatio);
    // Fixed notation with the series' decimals.
    static QString fixed(double value, int decimals);
    // Shortest general notation with six significant digits.
    static QString general(double value);
};

} // namespace QuoteDisplay
