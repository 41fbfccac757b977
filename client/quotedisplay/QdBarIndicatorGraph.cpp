#include "quotedisplay/QdBarIndicatorGraph.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdGraphParamReader.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdIndicatorMath.h"
#include "quotedisplay/QdLayoutContext.h"
#include "quotedisplay/QdLegendContext.h"
#include "quotedisplay/QdPaintContext.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdTimeLayoutContext.h"
#include "quotedisplay/QdTimeSpanSearch.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

namespace {

// Items closer than this to the last drawn one are skipped.
constexpr double kMinStep = 0.9;
constexpr int kHistogramReserve = 5120;

} // namespace

bool QdBarIndicatorGraph::CacheKey::operator==(const CacheKey &other) const
{
    return list == other.list && viewBegin == other.viewBegin && viewEnd == other.viewEnd
           && parameters == other.parameters && fingerprint == other.fingerprint;
}

void QdBarIndicatorGraph::OnTimeLayout(QdTimeLayoutContext &context)
{
    if (bars && bars->getCount() > 0)
        context.addTimeRange(bars->getMinTime(), bars->getMaxTime());
}

void QdBarIndicatorGraph::OnLayout(QdLayoutContext &context)
{
    CacheKey key;
    key.list = bars.get();
    key.viewBegin = context.getViewBeginTime();
    key.viewEnd = context.getViewEndTime();
    key.parameters = getParameters();
    if (bars && bars->getCount() > 0) {
        const int first = bars->getIndex(key.viewBegin, -getWarmUpBars());
        key.fingerprint = QdIndicatorMath::fingerprint(*bars, first, bars->getIndex(key.viewEnd, 1));
    }
    if (!(key == cacheKey) || indicatorItems.empty()) {
        indicatorItems = bars ? computeItems(key.viewBegin, key.viewEnd) : std::vector<QdIndicatorItem>();
        cacheKey = key;
        itemsMin = std::numeric_limits<double>::max();
        itemsMax = std::numeric_limits<double>::lowest();
        for (const QdIndicatorItem &item : indicatorItems) {
            for (double v : {item.value1, item.value2, item.value3}) {
                if (std::isnan(v))
                    continue;
                itemsMin = std::min(itemsMin, v);
                itemsMax = std::max(itemsMax, v);
            }
        }
        itemsHaveRange = itemsMin <= itemsMax;
    }
    if (itemsHaveRange)
        context.addValueRange(itemsMin, itemsMax);
}

void QdBarIndicatorGraph::paintCurves(QdPaintContext &context, bool histogram) const
{
    QPainter *painter = context.getPainter();
    if (!painter || !context.getPalette() || indicatorItems.empty())
        return;
    const QdPalette &palette = *context.getPalette();
    const double ratio = context.getPixelRatio();
    QPainterPath curves[3];
    QVector<QLineF> rising;
    QVector<QLineF> falling;
    const double zeroY = context.valueToY(0.0);
    if (histogram) {
        const int reserve = std::min<int>(static_cast<int>(indicatorItems.size()), kHistogramReserve);
        rising.reserve(reserve);
        falling.reserve(reserve);
    }
    double lastX = std::numeric_limits<double>::min();
    for (const QdIndicatorItem &item : indicatorItems) {
        const double x = context.timeToX(item.endTime);
        if (!(x - lastX > kMinStep))
            continue;
        lastX = x;
        QdGraphStyle::addCurvePoint(curves[0], x, item.value1, context);
        QdGraphStyle::addCurvePoint(curves[1], x, item.value2, context);
        if (!histogram) {
            QdGraphStyle::addCurvePoint(curves[2], x, item.value3, context);
            continue;
        }
        if (std::isnan(item.value3))
            continue;
        const double y = context.valueToY(item.value3);
        if (std::abs(y - zeroY) > kMinStep) {
            // Whole pixels, so that neighbouring lines neither merge nor gap.
            const QLineF line(std::round(x), std::round(y), std::round(x), std::round(zeroY));
            (item.value3 >= 0.0 ? rising : falling).append(line);
        }
    }
    painter->save();
    painter->setBrush(Qt::NoBrush);
    const QColor colors[3] = {QColor(255, 255, 255), palette.highlight, QColor(255, 0, 255)};
    for (int k = 0; k < (histogram ? 2 : 3); ++k) {
        painter->setPen(QdGraphStyle::pen(colors[k], 1, ratio));
        painter->drawPath(curves[k]);
    }
    if (histogram) {
        // One-pixel lines whatever the pixel ratio.
        QdGraphStyle::drawLines(*painter, rising, palette.rise, 1, 1);
        QdGraphStyle::drawLines(*painter, falling, palette.fall, 1, 1);
    }
    painter->restore();
}

const QdIndicatorItem *QdBarIndicatorGraph::findItem(const QDateTime &time) const
{
    return QdTimeSpanSearch::find(
        indicatorItems, time, [](const QdIndicatorItem &item) { return item.startTime; },
        [](const QdIndicatorItem &item) { return item.endTime; });
}

void QdBarIndicatorGraph::OnPaintLegend(QdLegendContext &context)
{
    const Parameters p = getParameters();
    context.drawText(QStringLiteral("%1(%2,%3,%4)").arg(getIndicatorName()).arg(p[0]).arg(p[1]).arg(p[2]),
                     QColor(Qt::gray), 5);
    const QdIndicatorItem *item = findItem(context.getMouseTime());
    if (!item || !context.getPalette())
        return;
    const QStringList labels = getValueLabels();
    const double values[3] = {item->value1, item->value2, item->value3};
    const QColor colors[3] = {QColor(255, 255, 255), context.getPalette()->highlight, getValue3Color()};
    for (int k = 0; k < 3; ++k) {
        if (!std::isnan(values[k]))
            context.drawText(labels.value(k) + QLatin1Char('=') + QdGraphStyle::general(values[k]),
                             colors[k], 5);
    }
}

void QdBarIndicatorGraph::OnGetParams(QMap<QString, QString> &params)
{
    const Parameters p = getParameters();
    QdGraphParamReader::write(params, getIndicatorName(), p.data(), 3);
}

void QdBarIndicatorGraph::OnSetParams(const QMap<QString, QString> &params)
{
    Parameters p = getParameters();
    QdGraphParamReader::read(params, getIndicatorName(), p.data(), 3);
    setParameters(p);
}

const std::vector<QdIndicatorItem> &QdBarIndicatorGraph::getIndicatorItems() const
{
    return indicatorItems;
}

} // namespace QuoteDisplay
