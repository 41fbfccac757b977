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

std::vector<QdIndicatorItem> QdBarRSIGraph::computeItems(const QDateTime &viewBegin,
                                                         const QDateTime &viewEnd) const
{
    return compute(*bars, viewBegin, viewEnd, rsiPeriods[0], rsiPeriods[1], rsiPeriods[2]);
}

QStringList QdBarRSIGraph::getValueLabels() const
{
    return {QStringLiteral("RSI1"), QStringLiteral("RSI2"), QStringLiteral("RSI3")};
}

QColor QdBarRSIGraph::getValue3Color() const
{
    return QColor(255, 0, 255);
}

int QdBarRSIGraph::getWarmUpBars() const
{
    const int64_t longest = std::max({rsiPeriods[0], rsiPeriods[1], rsiPeriods[2], 0});
    return static_cast<int>(std::min<int64_t>(longest + 1, std::numeric_limits<int>::max()));
}

void QdBarRSIGraph::OnPaint(QdPaintContext &context)
{
    paintCurves(context, false);
}

namespace {

// RSI of every bar first..last over one period, by running sums of the
// window's rising and falling moves, re-summed every period bars.
std::vector<double> rsiSeries(const QdBarList &bars, int first, int last, int period)
{
    std::vector<double> out(static_cast<size_t>(last - first + 1),
                            std::numeric_limits<double>::quiet_NaN());
    if (period < 1)
        return out;
    double upSum = 0.0;
    double downSum = 0.0;
    int upCount = 0;
    int downCount = 0;
    auto account = [&](const QdBarType &bar, int sign) {
        if (bar.close > bar.open) {
            upSum += sign * (bar.close - bar.open);
            upCount += sign;
        } else if (bar.open > bar.close) {
            downSum += sign * (bar.open - bar.close);
            downCount += sign;
        }
    };
    int summedTo = -1;
    for (int i = first; i <= last; ++i) {
        const int s = i - period + 1;
        if (s < 0)
            continue;
        if (summedTo == i - 1 && i % period != 0) {
            account(bars[s - 1], -1);
            account(bars[i], 1);
        } else {
            upSum = downSum = 0.0;
            upCount = downCount = 0;
            for (int k = s; k <= i; ++k)
                account(bars[k], 1);
        }
        summedTo = i;
        const double up = upCount > 0 ? upSum / upCount : 0.0;
        const double down = downCount > 0 ? downSum / downCount : 0.0;
        double rsi;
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
    std::vector<QdIndicatorItem> items;
    const int first = bars.getIndex(viewBegin, -1);
    if (first < 0)
        return items;
    const int last = bars.getIndex(viewEnd, 1);
    if (last < first)
        return items;
    const std::vector<double> r1 = rsiSeries(bars, first, last, period1);
    const std::vector<double> r2 = rsiSeries(bars, first, last, period2);
    const std::vector<double> r3 = rsiSeries(bars, first, last, period3);
    items.reserve(r1.size());
    for (int i = first; i <= last; ++i) {
        const size_t at = static_cast<size_t>(i - first);
        items.push_back({bars[i].startTime, bars[i].endTime, r1[at], r2[at], r3[at]});
    }
    return items;
}

} // namespace QuoteDisplay
