/*
 * Supplies the KDJ-specific steps that the base class drives: which bars a view needs, the state
 * before bar 0, and the bar-by-bar recursion. K and D pass from bar to bar through the state, so a
 * pass can resume at a later bar given the state after the one before it.
 */
#include "quotedisplay/QdBarKDJGraph.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdIndicatorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

QdBarKDJGraph::QdBarKDJGraph(int32_t rsvPeriodValue, int32_t kPeriodValue, int32_t dPeriodValue)
    : rsvPeriod(rsvPeriodValue)
    , kPeriod(kPeriodValue)
    , dPeriod(dPeriodValue)
{
}

QdBarIndicatorGraph::Parameters QdBarKDJGraph::getParameters() const
{
    // The order must match the one setParameters reads.
    return {rsvPeriod, kPeriod, dPeriod};
}

void QdBarKDJGraph::setParameters(const Parameters &parameters)
{
    rsvPeriod = parameters[0];
    kPeriod = parameters[1];
    dPeriod = parameters[2];
}

QString QdBarKDJGraph::getIndicatorName() const
{
    return QStringLiteral("KDJ");
}

QStringList QdBarKDJGraph::getValueLabels() const
{
    return {QStringLiteral("K"), QStringLiteral("D"), QStringLiteral("J")};
}

QColor QdBarKDJGraph::getValue3Color() const
{
    return QColor(255, 0, 255);
}

void QdBarKDJGraph::OnPaint(QdPaintContext &context)
{
    paintCurves(context, false);
}

std::vector<QdIndicatorItem> QdBarKDJGraph::compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                    const QDateTime &viewEnd, int32_t rsvPeriod,
                                                    int32_t kPeriod, int32_t dPeriod)
{
    return QdBarKDJGraph(rsvPeriod, kPeriod, dPeriod).computeAll(bars, viewBegin, viewEnd);
}

bool QdBarKDJGraph::itemSpan(const QdBarList &list, const QDateTime &viewBegin, const QDateTime &viewEnd,
                             Span &span) const
{
    if (rsvPeriod < 1 || kPeriod < 1 || dPeriod < 1 || list.getCount() == 0)
        return false;
    // The recursion is seeded at bar 0 even when the items start later, so scrolling the view does
    // not alter a bar's values.
    span.seed = 0;
    // Items begin up to rsvPeriod bars before the view; capping the offset at the bar count keeps
    // a huge period harmless to the index arithmetic. An invalid time gives -1.
    span.first = list.getIndex(viewBegin, -std::min(rsvPeriod, list.getCount()));
    if (span.first < 0)
        return false;
    span.last = list.getIndex(viewEnd, 1);
    return span.last >= span.first;
}

QdBarIndicatorGraph::State QdBarKDJGraph::initialState(const QdBarList &, const Span &) const
{
    return {50.0, 50.0, 0.0};
}

void QdBarKDJGraph::appendItems(const QdBarList &list, int from, int last, State state,
                                std::vector<QdIndicatorItem> &items, std::vector<State> &states) const
{
    double k = state[0];
    double d = state[1];
    for (int i = from; i <= last; ++i) {
        double high = 0.0;
        double low = 0.0;
        list.getMaxMinPrice(i - rsvPeriod + 1, i, high, low);
        const QdBarType &bar = list[i];
        // A window without range gives the neutral value; a close outside
        // its own bar's range is held on the scale.
        const double rsv = high > low ? std::clamp((bar.close - low) / (high - low) * 100.0, 0.0, 100.0)
                                      : 50.0;
        // With both periods 3, K = D = 50 and an RSV of 80, K becomes (2 * 50 + 80) / 3 = 60, then
        // D, which uses the new K, (2 * 50 + 60) / 3 = 53.33, and J 73.33.
        k = ((kPeriod - 1.0) * k + rsv) / kPeriod;
        d = ((dPeriod - 1.0) * d + k) / dPeriod;
        items.push_back({bar.startTime, bar.endTime, QdIndicatorMath::finite(k),
                         QdIndicatorMath::finite(d), QdIndicatorMath::finite(3.0 * k - 2.0 * d)});
        // J is derived from K and D, so the third slot stays 0.
        states.push_back({k, d, 0.0});
    }
}

} // namespace QuoteDisplay
