#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace QuoteDisplay {

class QdAxisClass;

// The value labels of a pane's price column: one at the pane's top, one at
// each grid line and one at its bottom, evenly spaced in value. A label
// takes at least the series' decimals (a price pane gets the product's) and
// as many more as tell two neighbouring labels apart, so a tick of 0.005 or
// an indicator that moves by thousandths never shows one value on every
// line. Pure calculation; GUI thread only.
class QdAxisLabels
{
public:
    using Advance = std::function<double(const QString &)>;

    // The grid lines within a plot of the height, by the nominal spacing
    // (the widget's YScale) on a device of the pixel ratio.
    static int gridCount(double plotHeight, double yScale, double pixelRatio);
    // Decimals that tell apart values `step` apart, at least `precision`.
    static int decimals(double step, int precision);
    // The decimals of the labels of a pane whose values span `span` over
    // its plot of the given height.
    static int paneDecimals(double span, double plotHeight, double yScale, double pixelRatio, int precision);
    // A label of a pane's price column, top to bottom.
    struct Label {
        double value;
        // At the pane's top or bottom, where no grid line is drawn.
        bool edge;
    };
    // The labels of a pane of prices that has a tick: the values evenly
    // spaced from the top to the bottom over the lines, each put on the
    // nearest tick within the pane and each tick once, so that a label reads
    // a price the market can quote (102.435, never 102.437, on a tick of
    // 0.005), drawn at the height of that price.
    static std::vector<Label> onTick(double top, double bottom, int lines, double tick);
    // The value with the decimals, as a price reads (PriceText); a value
    // that prints as zero has no sign.
    static QString text(double value, int decimals);
    // The value with its decimals when it fits the width (by the advance
    // function), else without them, else in units of ten thousand (万) or a
    // hundred million (亿) with as many decimals as fit: shortened, never cut.
    static QString fitted(double value, int decimals, double width, const Advance &advance);
    // The width of the widest label of the pane at its decimals; 0 for a
    // pane without series or a plot, and for a volume pane, whose labels
    // are whole lots that shorten into 万 rather than widen the column.
    static double paneWidth(const QdAxisClass &axis, double yScale, double pixelRatio, const Advance &advance);
};

} // namespace QuoteDisplay
