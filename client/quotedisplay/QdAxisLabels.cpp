/*
 * Works out how many grid lines a pane holds, at which values its labels stand and how they read
 * in the room given. gridCount supplies the line count from which paneDecimals derives the step
 * between labels, and decimals turns that step into a number of decimals. paneWidth runs the same
 * calculation over the labels of a pane to find the widest, while fitted shortens a single label
 * to a given width. Nothing is stored between calls.
 */
#include "quotedisplay/QdAxisLabels.h"

#include "quotedisplay/QdAxisClass.h"

#include "model/PriceText.h"
#include "model/PriceTickRule.h"

#include <QLatin1String>

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

namespace {

// Beyond this a label tells nothing a trader reads off an axis.
constexpr int kMostDecimals = 8;

} // namespace

int QdAxisLabels::gridCount(double plotHeight, double yScale, double pixelRatio)
{
    // With a yScale of 30 and a pixel ratio of 1 the spacing is 35, so a plot 350 high gets 10
    // lines; at a ratio of 2 it is 30 and gives 11.
    const double spacing = yScale + 10 - 5 * pixelRatio;
    if (!(spacing > 0) || !(plotHeight > 0))
        return 0;
    return int(std::floor(plotHeight / spacing));
}

int QdAxisLabels::decimals(double step, int precision)
{
    int wanted = std::max(precision, 0);
    if (!(step > 0) || !std::isfinite(step))
        return std::min(wanted, kMostDecimals);
    // Values a step apart, each rounded to d decimals, differ once a unit
    // of the last decimal is no larger than the step.
    while (wanted < kMostDecimals && std::pow(10.0, -wanted) > step * (1 + 1e-9))
        ++wanted;
    return wanted;
}

int QdAxisLabels::paneDecimals(double span, double plotHeight, double yScale, double pixelRatio, int precision)
{
    const int lines = std::max(1, gridCount(plotHeight, yScale, pixelRatio));
    return decimals(std::abs(span) / lines, precision);
}

std::vector<QdAxisLabels::Label> QdAxisLabels::onTick(double top, double bottom, int lines, double tick)
{
    lines = std::max(lines, 1);
    const double low = std::min(top, bottom);
    const double high = std::max(top, bottom);
    std::vector<Label> labels;
    for (int k = 0; k <= lines; ++k) {
        // From 10.3 down to 9.7 over 2 lines on a tick of 0.5, the top rounds to 10.5 and moves
        // back to 10.0, the middle repeats 10.0 and the bottom moves from 9.5 to 10.0, so one
        // label remains.
        double value = PriceTickRule::roundToTick(top + (bottom - top) * k / lines, tick);
        // The tick nearest an edge may lie beyond it: the one inside.
        if (value > high)
            value = PriceTickRule::movedByTicks(value, -1, tick);
        else if (value < low)
            value = PriceTickRule::movedByTicks(value, 1, tick);
        // A pane narrower than a tick shows what ticks it holds.
        if (value < low || value > high || (!labels.empty() && labels.back().value == value))
            continue;
        labels.push_back({value, k == 0 || k == lines});
    }
    return labels;
}

QString QdAxisLabels::text(double value, int decimals)
{
    QString printed = PriceText::fixed(value, std::max(decimals, 0));
    // A value such as -0.004 at two decimals prints as "-0.00" and becomes "0.00"; a single
    // nonzero digit keeps the sign.
    if (printed.startsWith(QLatin1Char('-'))
        && std::all_of(printed.cbegin() + 1, printed.cend(),
                       [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); }))
        printed.remove(0, 1);
    return printed;
}

QString QdAxisLabels::fitted(double value, int decimals, double width, const Advance &advance)
{
    QString printed = text(value, decimals);
    if (advance(printed) <= width || !std::isfinite(value))
        return printed;
    if (decimals > 0) {
        printed = text(value, 0);
        if (advance(printed) <= width)
            return printed;
    }
    double unit = 0.0;
    QString unitName;
    if (std::abs(value) >= 1e8) {
        unit = 1e8;
        unitName = QStringLiteral("亿");
    } else if (std::abs(value) >= 1e4) {
        unit = 1e4;
        unitName = QStringLiteral("万");
    } else {
        return printed;
    }
    // 123456789 is tried as 1.23亿, 1.2亿 and 1亿; the last is returned even when it is still too
    // wide.
    for (int shown = 2; shown >= 0; --shown) {
        printed = text(value / unit, shown) + unitName;
        if (advance(printed) <= width)
            break;
    }
    return printed;
}

double QdAxisLabels::paneWidth(const QdAxisClass &axis, double yScale, double pixelRatio, const Advance &advance)
{
    if (axis.series.empty() || axis.plotRect.height() < 2 || axis.series.front().name == QLatin1String("VOLUME"))
        return 0.0;
    const QdSeriesClass &series = axis.series.front();
    const double span = series.maxValue != series.minValue ? series.maxValue - series.minValue : 1.0;
    const double height = axis.plotRect.height();
    // Labels on the tick take the tick's decimals alone.
    const int shown = axis.tick > 0 ? series.precision : paneDecimals(span, height, yScale, pixelRatio, series.precision);
    const int lines = std::max(1, gridCount(height, yScale, pixelRatio));
    double widest = 0.0;
    for (int k = 0; k <= lines; ++k)
        widest = std::max(widest, advance(text(series.maxValue - k * span / lines, shown)));
    return widest;
}

} // namespace QuoteDisplay
