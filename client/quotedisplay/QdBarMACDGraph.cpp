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

QStringList QdBarMACDGraph::getValueLabels() const
{
    return {QStringLiteral("DIFF"), QStringLiteral("DEA"), QStringLiteral("MACD")};
}

QColor QdBarMACDGraph::getValue3Color() const
{
    return QColor(128, 128, 128);
}

void QdBarMACDGraph::OnPaint(QdPaintContext &context)
{
    paintCurves(context, true);
}

std::vector<QdIndicatorItem> QdBarMACDGraph::compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                     const QDateTime &viewEnd, int32_t fast,
                                                     int32_t slow, int32_t deaWeight)
{
    return QdBarMACDGraph(fast, slow, deaWeight).computeAll(bars, viewBegin, viewEnd);
}

// Both averages start at the close of the first loaded bar, which has no
// item; the items of a view begin twice the slow period before it, so the
// pane's scale takes in the curves coming in from the left.
bool QdBarMACDGraph::itemSpan(const QdBarList &list, const QDateTime &viewBegin, const QDateTime &viewEnd,
                              Span &span) const
{
    // Periods below 1 would divide by zero or run backwards; they show nothing.
    if (fastPeriod < 1 || slowPeriod < 1 || list.getCount() < 2)
        return false;
    const int warmUp = static_cast<int>(std::min<int64_t>(2 * int64_t(slowPeriod), list.getCount()));
    span.seed = 1;
    span.first = list.getIndex(viewBegin, -warmUp) + 1;
    span.last = list.getIndex(viewEnd, 1);
    return span.last >= span.first;
}

QdBarIndicatorGraph::State QdBarMACDGraph::initialState(const QdBarList &list, const Span &span) const
{
    const double close = list[span.seed - 1].close;
    return {close, close, 0.0};
}

void QdBarMACDGraph::appendItems(const QdBarList &list, int from, int last, State state,
                                 std::vector<QdIndicatorItem> &items, std::vector<State> &states) const
{
    // A weight outside 0..10 would make DEA grow without bound.
    const int weight = std::clamp(deaWeight, 0, 10);
    // In double: a period near the int limit must not overflow.
    const double fastN = fastPeriod;
    const double slowN = slowPeriod;
    double fastAverage = state[0];
    double slowAverage = state[1];
    double dea = state[2];
    for (int i = from; i <= last; ++i) {
        const QdBarType &bar = list[i];
        fastAverage = (fastAverage * (fastN - 1) + 2.0 * bar.close) / (fastN + 1);
        slowAverage = (slowAverage * (slowN - 1) + 2.0 * bar.close) / (slowN + 1);
        const double diff = fastAverage - slowAverage;
        dea = ((10 - weight) * diff + weight * dea) / 10.0;
        items.push_back({bar.startTime, bar.endTime, QdIndicatorMath::finite(diff),
                         QdIndicatorMath::finite(dea), QdIndicatorMath::finite((diff - dea) * 2.0)});
        states.push_back({fastAverage, slowAverage, dea});
    }
}

} // namespace QuoteDisplay
