#include "quotedisplay/QdBarMACDGraph.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdIndicatorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

QdBarMACDGraph::QdBarMACDGraph(int32_t fastPeriodValue, int32_t slowPeriodValue, int32_t deaWeightValue)
    : fastPeriod(fastPeriodValue)
    , slowPeriod(slowPeriodValue)
    , deaWeight(deaWeightValue)
{
}

QdBarIndicatorGraph::Parameters QdBarMACDGraph::getParameters() const
{
    return {fastPeriod, slowPeriod, deaWeight};
}

void QdBarMACDGraph::setParameters(const Parameters &parameters)
{
    fastPeriod = parameters[0];
    slowPeriod = parameters[1];
    deaWeight = parameters[2];
}

QString QdBarMACDGraph::getIndicatorName() const
{
    return QStringLiteral("MACD");
}

std::vector<QdIndicatorItem> QdBarMACDGraph::computeItems(const QDateTime &viewBegin,
                                                         const QDateTime &viewEnd) const
{
    return compute(*bars, viewBegin, viewEnd, fastPeriod, slowPeriod, deaWeight);
}

QStringList QdBarMACDGraph::getValueLabels() const
{
    return {QStringLiteral("DIFF"), QStringLiteral("DEA"), QStringLiteral("MACD")};
}

QColor QdBarMACDGraph::getValue3Color() const
{
    return QColor(128, 128, 128);
}

int QdBarMACDGraph::getWarmUpBars() const
{
    return static_cast<int>(std::clamp<int64_t>(2 * int64_t(slowPeriod), 0, std::numeric_limits<int>::max()));
}

void QdBarMACDGraph::OnPaint(QdPaintContext &context)
{
    paintCurves(context, true);
}

std::vector<QdIndicatorItem> QdBarMACDGraph::compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                     const QDateTime &viewEnd, int32_t fast,
                                                     int32_t slow, int32_t deaWeight)
{
    std::vector<QdIndicatorItem> items;
    // Periods below 1 would divide by zero or run backwards; they show nothing.
    if (fast < 1 || slow < 1 || bars.getCount() == 0)
        return items;
    // A weight outside 0..10 would make DEA grow without bound.
    const int weight = std::clamp(deaWeight, 0, 10);
    const int warmUp = static_cast<int>(std::min<int64_t>(2 * int64_t(slow), bars.getCount()));
    const int first = bars.getIndex(viewBegin, -warmUp);
    if (first < 0)
        return items;
    const int last = bars.getIndex(viewEnd, 1);
    if (last < first + 1)
        return items;
    items.reserve(static_cast<size_t>(last - first));
    // In double: a period near the int limit must not overflow.
    const double fastN = fast;
    const double slowN = slow;
    double fastAverage = bars[first].close;
    double slowAverage = fastAverage;
    double dea = 0.0;
    for (int i = first + 1; i <= last; ++i) {
        const QdBarType &bar = bars[i];
        fastAverage = (fastAverage * (fastN - 1) + 2.0 * bar.close) / (fastN + 1);
        slowAverage = (slowAverage * (slowN - 1) + 2.0 * bar.close) / (slowN + 1);
        const double diff = fastAverage - slowAverage;
        dea = ((10 - weight) * diff + weight * dea) / 10.0;
        items.push_back({bar.startTime, bar.endTime, QdIndicatorMath::finite(diff),
                         QdIndicatorMath::finite(dea), QdIndicatorMath::finite((diff - dea) * 2.0)});
    }
    return items;
}

} // namespace QuoteDisplay
