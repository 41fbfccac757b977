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

std::vector<QdIndicatorItem> QdBarKDJGraph::computeItems(const QDateTime &viewBegin,
                                                         const QDateTime &viewEnd) const
{
    return compute(*bars, viewBegin, viewEnd, rsvPeriod, kPeriod, dPeriod);
}

QStringList QdBarKDJGraph::getValueLabels() const
{
    return {QStringLiteral("K"), QStringLiteral("D"), QStringLiteral("J")};
}

QColor QdBarKDJGraph::getValue3Color() const
{
    return QColor(255, 0, 255);
}

int QdBarKDJGraph::getWarmUpBars() const
{
    return static_cast<int>(std::clamp<int64_t>(2 * int64_t(rsvPeriod), 0, std::numeric_limits<int>::max()));
}

void QdBarKDJGraph::OnPaint(QdPaintContext &context)
{
    paintCurves(context, false);
}

std::vector<QdIndicatorItem> QdBarKDJGraph::compute(const QdBarList &bars, const QDateTime &viewBegin,
                                                    const QDateTime &viewEnd, int32_t rsvPeriod,
                                                    int32_t kPeriod, int32_t dPeriod)
{
    std::vector<QdIndicatorItem> items;
    if (rsvPeriod < 1 || kPeriod < 1 || dPeriod < 1 || bars.getCount() == 0)
        return items;
    const int first = bars.getIndex(viewBegin, -std::min(rsvPeriod, bars.getCount()));
    if (first < 0)
        return items;
    const int last = bars.getIndex(viewEnd, 1);
    if (last < first)
        return items;
    items.reserve(static_cast<size_t>(last - first + 1));
    double k = 50.0;
    double d = 50.0;
    for (int i = first; i <= last; ++i) {
        double high = 0.0;
        double low = 0.0;
        bars.getMaxMinPrice(i - rsvPeriod + 1, i, high, low);
        const QdBarType &bar = bars[i];
        // A window without range gives the neutral value; a close outside
        // its own bar's range is held on the scale.
        const double rsv = high > low ? std::clamp((bar.close - low) / (high - low) * 100.0, 0.0, 100.0)
                                      : 50.0;
        k = ((kPeriod - 1.0) * k + rsv) / kPeriod;
        d = ((dPeriod - 1.0) * d + k) / dPeriod;
        items.push_back({bar.startTime, bar.endTime, QdIndicatorMath::finite(k),
                         QdIndicatorMath::finite(d), QdIndicatorMath::finite(3.0 * k - 2.0 * d)});
    }
    return items;
}

} // namespace QuoteDisplay
