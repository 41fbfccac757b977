/*
 * Computes three RSI values per bar, each from the bar's own window of closes against opens. The
 * span comes from itemSpan, and appendItems then runs rsiSeries once per period over the requested
 * bars and joins the three results by position. As no value builds on the one before, the states
 * handed along are empty, and any range can be computed by itself.
 */
#include "quotedisplay/QdBarRSIGraph.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdIndicatorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

QdBarRSIGraph::QdBarRSIGraph(int32_t period1, int32_t period2, int32_t period3)
    : rsiPeriods{period1, period2, period3}
{
}

QdBarIndicatorGraph::Parameters QdBarRSIGraph::getParameters() const
{
    return {rsiPeriods[0], rsiPeriods[1], rsiPeriods[2]};
}

void QdBarRSIGraph::setParameters(const Parameters &parameters)
{
    for (int k = 0; k < 3; ++k)
        rsiPeriods[k] = parameters[k];
}

QString QdBarRSIGraph::getIndicatorName() const
{
    return QStringLiteral("RSI");
}

QStringList QdBarRSIGraph::getValueLabels() const
{
    return {QStringLiteral("RSI1"), QStringLiteral("RSI2"), QStringLiteral("RSI3")};
}

QColor QdBarRSIGraph::getValue3Color() const
{
    return QColor(255, 0, 255);
}

void QdBarRSIGraph::OnPaint(QdPaintContext &context)
{
    paintCurves(context, false);
}

namespace {

// RSI of every bar first..last over one period, by running sums of the
// window's rising and falling moves. As the close averages do, the sums
// restart at every multiple of the period whatever the range, so a bar's
// value does not depend on where the range starts.
std::vector<double> rsiSeries(const QdBarList &bars, int first, int last, int period)
{
    // Bars before the first whole window keep NaN, as does the entire series for a period below 1.
    std::vector<double> out(static_cast<size_t>(last - first + 1),
                            std::numeric_limits<double>::quiet_NaN());
    if (period < 1)
        return out;
    double upSum = 0.0;
    double downSum = 0.0;
    int upCount = 0;
    int downCount = 0;
    // Sign 1 takes a bar into the window and -1 takes it out again; a bar that closes at its open
    // touches neither side.
    auto account = [&](const QdBarType &bar, int sign) {
        if (bar.close > bar.open) {
            upSum += sign * (bar.close - bar.open);
            upCount += sign;
        } else if (bar.open > bar.close) {
            downSum += sign * (bar.open - bar.close);
            downCount += sign;
        }
    };
    // The first bar with a whole window is period - 1.
    int start = period - 1;
    // Goes back to the last restart at or before first: for first 20 and period 6 that is 18, so
    // bars 18 and 19 only build up the sums. For first 3 the start is 5, and bars 3 and 4 stay
    // NaN.
    if (first >= period)
        start = first - first % period;
    for (int i = start; i <= last; ++i) {
        const int s = i - period + 1;
        // With period 6 the window is summed afresh at 18, 24, 30 and so on, which also discards
        // the rounding that subtraction leaves behind.
        if (i == start || i % period == 0) {
            upSum = downSum = 0.0;
            upCount = downCount = 0;
            for (int k = s; k <= i; ++k)
                account(bars[k], 1);
        } else {
            // The bar leaving is i - period; it exists because a slide happens only after start,
            // which is at least period - 1.
            account(bars[s - 1], -1);
            account(bars[i], 1);
        }
        if (i < first)
            continue;
        const double up = upCount > 0 ? upSum / upCount : 0.0;
        const double down = downCount > 0 ? downSum / downCount : 0.0;
        double rsi;
        // The integer count decides, not the sum, which may hold a rounding remainder after bars
        // were taken out. With mean moves of 3 up and 1 down the other branch gives 100 - 100 / 4
        // = 75.
        if (downCount == 0)
            rsi = upCount > 0 ? 100.0 : 50.0;
        else
            rsi = 100.0 - 100.0 / (up / down + 1.0);
        out[static_cast<size_t>(i - first)] = QdIndicatorMath::finite(rsi);
    }
    return out;
}

} // namespace

std::vector<QdIndicatorItem> QdBarRSIGraph::compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                    const QDateTime &viewEnd, int32_t period1,
                                                    int32_t period2, int32_t period3)
{
    return QdBarRSIGraph(period1, period2, period3).computeAll(bars, viewBegin, viewEnd);
}

bool QdBarRSIGraph::itemSpan(const QdBarList &list, const QDateTime &viewBegin, const QDateTime &viewEnd,
                             Span &span) const
{
    span.seed = list.getIndex(viewBegin, -1);
    if (span.seed < 0)
        return false;
    // The seed is the first item itself, since there is no recursion to warm up.
    span.first = span.seed;
    span.last = list.getIndex(viewEnd, 1);
    return span.last >= span.first;
}

// Each value comes from its own window; nothing carries over.
QdBarIndicatorGraph::State QdBarRSIGraph::initialState(const QdBarList &, const Span &) const
{
    return {};
}

void QdBarRSIGraph::appendItems(const QdBarList &list, int from, int last, State,
                                std::vector<QdIndicatorItem> &items, std::vector<State> &states) const
{
    // An inverted range would turn the vector size in rsiSeries into a huge unsigned number.
    if (from > last)
        return;
    const std::vector<double> r1 = rsiSeries(list, from, last, rsiPeriods[0]);
    const std::vector<double> r2 = rsiSeries(list, from, last, rsiPeriods[1]);
    const std::vector<double> r3 = rsiSeries(list, from, last, rsiPeriods[2]);
    for (int i = from; i <= last; ++i) {
        const size_t at = static_cast<size_t>(i - from);
        items.push_back({list[i].startTime, list[i].endTime, r1[at], r2[at], r3[at]});
        // One empty state per item keeps both vectors the same length.
        states.push_back({});
    }
}

} // namespace QuoteDisplay
