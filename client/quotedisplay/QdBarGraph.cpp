#include "quotedisplay/QdBarGraph.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdGraphParamReader.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdIndicatorMath.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdSeries.h"
#include "quotedisplay/QdTimeSpanSearch.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

const QColor QdBarGraph::maColors[5] = {QColor(255, 255, 255), QColor(220, 220, 10),
                                        QColor(255, 0, 255), QColor(0, 255, 0),
                                        QColor(128, 128, 255)};

namespace {

// Bars narrower than this are drawn as single lines.
constexpr double kNarrowBar = 1.5;

// Adds a volume line from y down to the bottom. Bars narrower than a pixel
// share pixel columns; the lines of one column would cover one another, so
// only the tallest is kept.
void addColumnLine(QVector<QLineF> &lines, double x, double y, double bottom)
{
    const double column = std::ceil(x) - 1.0;
    if (!lines.isEmpty() && std::ceil(lines.last().x1()) - 1.0 == column) {
        QLineF &last = lines.last();
        last.setP1(QPointF(last.x1(), std::min(last.y1(), y)));
        return;
    }
    lines.append(QLineF(x, y, x, bottom));
}

} // namespace

void QdBarGraph::slotEdges(QdPaintContextClass &context, const QdBarDisplayItem &item, double &x0,
                           double &x1) const
{
    // In the bar window a bar fills its slot: its edges follow from its
    // index, without two time lookups per bar.
    if (context.barWindowActive() && context.barWindowList == bars.get()
        && item.barIndex >= context.barWindowFirst && item.barIndex <= context.barWindowLast) {
        const double half = context.barIndexToX(context.barWindowFirst) - context.getPlotRect().x();
        x0 = context.barIndexToX(item.barIndex) - half;
        x1 = x0 + 2.0 * half;
        return;
    }
    x0 = context.timeToX(item.bar.startTime);
    x1 = context.timeToX(item.bar.endTime);
}

bool QdBarGraph::CacheKey::operator==(const CacheKey &other) const
{
    return list == other.list && first == other.first && last == other.last
           && fingerprint == other.fingerprint && parameters == other.parameters;
}

void QdBarGraph::OnDataUpdated()
{
    layoutPending = true;
}

void QdBarGraph::OnTimeLayout(QdTimeLayoutContext &context)
{
    if (bars && bars->getCount() > 0)
        context.addTimeRange(bars->getMinTime(), bars->getMaxTime());
}

bool QdBarGraph::visibleRange(QdPaintContextClass &context, int &first, int &last) const
{
    if (!bars || bars->getCount() == 0)
        return false;
    if (context.barWindowActive() && context.barWindowList == bars.get()) {
        first = context.barWindowFirst;
        last = context.barWindowLast;
        return true;
    }
    first = bars->getIndex(context.getViewBeginTime(), -1);
    last = bars->getIndex(context.getViewEndTime(), 1);
    return first >= 0 && last >= first;
}

QdBarGraph::CacheKey QdBarGraph::keyFor(int first, int last) const
{
    CacheKey key;
    key.list = bars.get();
    key.first = first;
    key.last = last;
    key.parameters = {showMA, showBOLL, showEXPMA, showENE, maPeriods[0], maPeriods[1],
                      maPeriods[2], maPeriods[3], maPeriods[4], bollPeriod, bollWidth,
                      expmaPeriods[0], expmaPeriods[1], enePeriod, eneUpperPercent,
                      eneLowerPercent};
    // Every window reaches at most the longest period back from the range.
    int reach = 0;
    for (int32_t period : key.parameters)
        reach = std::max(reach, period);
    reach = std::min(reach, first);
    key.fingerprint = QdIndicatorMath::fingerprint(*bars, first - reach, last);
    return key;
}

void QdBarGraph::rebuild(int first, int last)
{
    displayBars.clear();
    displayBars.reserve(static_cast<size_t>(last - first + 1));
    for (int i = first; i <= last; ++i) {
        QdBarDisplayItem item;
        item.bar = (*bars)[i];
        item.barIndex = i;
        displayBars.push_back(item);
    }
    maDone = bollDone = expmaDone = eneDone = false;
    if (showMA)
        computeMA();
    if (showBOLL)
        computeBOLL();
    if (showEXPMA)
        computeEXPMA();
    if (showENE)
        computeENE();
}

void QdBarGraph::computeMA()
{
    const int first = displayBars.front().barIndex;
    const int last = displayBars.back().barIndex;
    for (int k = 0; k < maCount; ++k) {
        const std::vector<double> ma = QdIndicatorMath::closeMA(*bars, first, last, maPeriods[k]);
        for (size_t i = 0; i < displayBars.size(); ++i)
            displayBars[i].ma[k] = ma[i];
    }
    maDone = true;
}

void QdBarGraph::computeBOLL()
{
    const int first = displayBars.front().barIndex;
    const int last = displayBars.back().barIndex;
    const std::vector<double> mid = QdIndicatorMath::closeMA(*bars, first, last, bollPeriod);
    const std::vector<double> sd = QdIndicatorMath::closeSTD(*bars, first, last, bollPeriod, mid);
    for (size_t i = 0; i < displayBars.size(); ++i) {
        QdBarDisplayItem &item = displayBars[i];
        item.bollMid = mid[i];
        item.bollUpper = QdIndicatorMath::finite(mid[i] + bollWidth * sd[i]);
        item.bollLower = QdIndicatorMath::finite(mid[i] - bollWidth * sd[i]);
    }
    bollDone = true;
}

// Seeded with the list's own statistic at the first visible bar and carried
// along the visible bars, so the early values depend on where the view
// starts.
void QdBarGraph::computeEXPMA()
{
    for (int k = 0; k < 2; ++k) {
        // In double: a period near the int limits must not overflow.
        const double n = expmaPeriods[k];
        double e = bars->getEXPMA(displayBars.front().barIndex, expmaPeriods[k]);
        displayBars.front().expma[k] = QdIndicatorMath::finite(e);
        for (size_t i = 1; i < displayBars.size(); ++i) {
            e = QdIndicatorMath::finite((e * (n - 1) + 2.0 * displayBars[i].bar.close) / (n + 1));
            displayBars[i].expma[k] = e;
        }
    }
    expmaDone = true;
}

void QdBarGraph::computeENE()
{
    const int first = displayBars.front().barIndex;
    const int last = displayBars.back().barIndex;
    const std::vector<double> mid = QdIndicatorMath::closeMA(*bars, first, last, enePeriod);
    for (size_t i = 0; i < displayBars.size(); ++i) {
        QdBarDisplayItem &item = displayBars[i];
        const double m = mid[i];
        item.eneUpper = QdIndicatorMath::finite((1.0 + eneUpperPercent / 100.0) * m);
        item.eneLower = QdIndicatorMath::finite((1.0 - eneLowerPercent / 100.0) * m);
        item.eneMid = QdIndicatorMath::finite((item.eneUpper + item.eneLower) / 2.0);
    }
    eneDone = true;
}

void QdBarGraph::addOverlayValues(QdLayoutContext &context) const
{
    for (const QdBarDisplayItem &item : displayBars) {
        if (maDone) {
            for (double v : item.ma)
                context.addValue(v);
        }
        if (bollDone) {
            context.addValue(item.bollMid);
            context.addValue(item.bollUpper);
            context.addValue(item.bollLower);
        }
        if (expmaDone) {
            context.addValue(item.expma[0]);
            context.addValue(item.expma[1]);
        }
        if (eneDone) {
            context.addValue(item.eneMid);
            context.addValue(item.eneUpper);
            context.addValue(item.eneLower);
        }
    }
}

void QdBarGraph::OnLayout(QdLayoutContext &layoutContext)
{
    auto *context = dynamic_cast<QdPaintContextClass *>(&layoutContext);
    if (!context)
        return;
    int first = 0;
    int last = 0;
    if (!visibleRange(*context, first, last)) {
        displayBars.clear();
        cacheKey = CacheKey();
        return;
    }
    if (layoutPending) {
        const CacheKey key = keyFor(first, last);
        if (!(key == cacheKey) || displayBars.empty()) {
            rebuild(first, last);
            cacheKey = key;
        }
        layoutPending = false;
        addOverlayValues(*context);
    }
    const QdSeries *series = context->getSeries();
    const QString type = series ? series->getName() : QString();
    for (int i = first; i <= last; ++i) {
        const QdBarType &bar = (*bars)[i];
        if (type == QLatin1String("PRICE")) {
            if (QdGraphStyle::finitePrices(bar))
                context->addValueRange(bar.low, bar.high);
        } else if (type == QLatin1String("VOLUME")) {
            context->addValue(QdIndicatorMath::finite(bar.volume));
        } else if (type == QLatin1String("OPENINTEREST")) {
            context->addValue(QdIndicatorMath::finite(bar.openInterest));
        }
    }
    if (type == QLatin1String("VOLUME"))
        context->addValue(0.0);
}

void QdBarGraph::OnPaint(QdPaintContext &paintContext)
{
    auto *context = dynamic_cast<QdPaintContextClass *>(&paintContext);
    if (!context || !context->getPainter() || !context->getPalette() || displayBars.empty())
        return;
    const QdSeries *series = context->getSeries();
    const QString type = series ? series->getName() : QString();
    if (type == QLatin1String("PRICE"))
        paintPrice(*context);
    else if (type == QLatin1String("VOLUME"))
        paintVolume(*context);
    else if (type == QLatin1String("OPENINTEREST"))
        paintOpenInterest(*context);
}

void QdBarGraph::paintPrice(QdPaintContextClass &context) const
{
    QPainter *painter = context.getPainter();
    const QdPalette &palette = *context.getPalette();
    const double ratio = context.getPixelRatio();
    // One batch per colour and kind: rectangles and lines drawn in one call
    // each cost far less than one path of thousands of sub-paths.
    QVector<QRectF> risingBodies;
    QVector<QLineF> risingLines;
    QVector<QRectF> fallingBodies;
    QVector<QLineF> fallingLines;
    QVector<QLineF> flatLines;
    risingBodies.reserve(int(displayBars.size()));
    risingLines.reserve(2 * int(displayBars.size()));
    fallingBodies.reserve(int(displayBars.size()));
    fallingLines.reserve(512);
    flatLines.reserve(128);
    QPolygonF ma[maCount];
    QPolygonF boll[3];
    QPolygonF expma[2];
    QPolygonF ene[3];

    for (const QdBarDisplayItem &item : displayBars) {
        const QdBarType &bar = item.bar;
        if (!QdGraphStyle::finitePrices(bar))
            continue;
        double x0 = 0.0;
        double x1 = 0.0;
        slotEdges(context, item, x0, x1);
        const double w = x1 - x0;
        const double c = (x0 + x1) / 2.0;
        const double yH = context.valueToY(bar.high);
        const double yL = context.valueToY(bar.low);
        const bool up = bar.close > bar.open;
        const bool down = bar.open > bar.close;
        if (w <= kNarrowBar) {
            if (yH != yL) {
                const QLineF line(c, yH, c, yL);
                if (up) {
                    risingLines.append(line);
                } else if (down) {
                    fallingLines.append(line);
                } else {
                    flatLines.append(line);
                }
            }
        } else {
            const double yO = context.valueToY(bar.open);
            const double yC = context.valueToY(bar.close);
            const double left = x0 + 0.1 * w;
            if (up) {
                if (std::abs(yC - yH) > 1.0)
                    risingLines.append(QLineF(c, yH, c, yC));
                risingBodies.append(QRectF(left, yC, 0.8 * w, yO - yC));
                if (std::abs(yL - yO) > 1.0)
                    risingLines.append(QLineF(c, yO, c, yL));
            } else if (down) {
                if (std::abs(yO - yH) > 1.0)
                    fallingLines.append(QLineF(c, yH, c, yO));
                if (std::abs(yL - yC) > 1.0)
                    fallingLines.append(QLineF(c, yC, c, yL));
                fallingBodies.append(QRectF(left, yO, 0.8 * w, yC - yO));
            } else {
                if (std::abs(yL - yH) > 1.0)
                    flatLines.append(QLineF(c, yH, c, yL));
                flatLines.append(QLineF(left, yO, x1 - 0.1 * w, yO));
            }
        }
        if (maDone) {
            for (int k = 0; k < maCount; ++k)
                QdGraphStyle::addCurvePoint(ma[k], c, item.ma[k], context);
        }
        if (bollDone) {
            QdGraphStyle::addCurvePoint(boll[0], c, item.bollMid, context);
            QdGraphStyle::addCurvePoint(boll[1], c, item.bollUpper, context);
            QdGraphStyle::addCurvePoint(boll[2], c, item.bollLower, context);
        }
        if (expmaDone) {
            QdGraphStyle::addCurvePoint(expma[0], c, item.expma[0], context);
            QdGraphStyle::addCurvePoint(expma[1], c, item.expma[1], context);
        }
        if (eneDone) {
            QdGraphStyle::addCurvePoint(ene[0], c, item.eneMid, context);
            QdGraphStyle::addCurvePoint(ene[1], c, item.eneUpper, context);
            QdGraphStyle::addCurvePoint(ene[2], c, item.eneLower, context);
        }
    }

    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QdGraphStyle::pen(palette.rise, 1, ratio));
    painter->drawRects(risingBodies);
    QdGraphStyle::drawLines(*painter, risingLines, palette.rise, 1, ratio);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette.fall);
    painter->drawRects(fallingBodies);
    painter->setBrush(Qt::NoBrush);
    QdGraphStyle::drawLines(*painter, fallingLines, palette.fall, 1, ratio);
    QdGraphStyle::drawLines(*painter, flatLines, palette.flat, 1, ratio);
    auto drawOverlay = [&](const QPolygonF &curve, const QColor &color) {
        if (curve.isEmpty())
            return;
        painter->setPen(QdGraphStyle::pen(color, 1, ratio));
        painter->drawPolyline(QdGraphStyle::thinned(curve));
    };
    for (int k = 0; k < maCount; ++k)
        drawOverlay(ma[k], maColors[k]);
    for (int k = 0; k < 3; ++k)
        drawOverlay(boll[k], maColors[k]);
    for (int k = 0; k < 2; ++k)
        drawOverlay(expma[k], maColors[k]);
    for (int k = 0; k < 3; ++k)
        drawOverlay(ene[k], maColors[k]);
    painter->restore();
}

void QdBarGraph::paintVolume(QdPaintContextClass &context) const
{
    QPainter *painter = context.getPainter();
    const QdPalette &palette = *context.getPalette();
    const double ratio = context.getPixelRatio();
    const double bottom = context.getPlotRect().top() + context.getPlotRect().height();
    QVector<QRectF> risingBodies;
    QVector<QLineF> risingLines;
    QVector<QRectF> fallingBodies;
    QVector<QLineF> fallingLines;
    QVector<QRectF> flatBodies;
    QVector<QLineF> flatLines;
    for (const QdBarDisplayItem &item : displayBars) {
        const QdBarType &bar = item.bar;
        if (!std::isfinite(bar.volume))
            continue;
        double x0 = 0.0;
        double x1 = 0.0;
        slotEdges(context, item, x0, x1);
        const double w = x1 - x0;
        const double yV = context.valueToY(bar.volume);
        const QRectF body(x0 + 0.1 * w, yV, 0.8 * w, bottom - yV);
        if (bar.close > bar.open) {
            if (w > kNarrowBar)
                risingBodies.append(body);
            else
                addColumnLine(risingLines, x0, yV, bottom);
        } else if (bar.open > bar.close) {
            if (w > kNarrowBar)
                fallingBodies.append(body);
            else
                addColumnLine(fallingLines, x0, yV, bottom);
        } else if (body.width() < 1.0) {
            // A flat bar is filled however narrow: one pixel wide at least.
            addColumnLine(flatLines, body.left() + 0.5, yV, bottom);
        } else {
            flatBodies.append(body);
        }
    }
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QdGraphStyle::pen(palette.rise, 1, ratio));
    painter->drawRects(risingBodies);
    QdGraphStyle::drawLines(*painter, risingLines, palette.rise, 1, ratio);
    QdGraphStyle::drawLines(*painter, fallingLines, palette.fall, 1, ratio);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette.fall);
    painter->drawRects(fallingBodies);
    painter->setBrush(palette.flat);
    painter->drawRects(flatBodies);
    QdGraphStyle::drawLines(*painter, flatLines, palette.flat, 1, ratio);
    painter->restore();
}

void QdBarGraph::paintOpenInterest(QdPaintContextClass &context) const
{
    QPolygonF line;
    line.reserve(int(displayBars.size()) + 1);
    for (const QdBarDisplayItem &item : displayBars) {
        const QdBarType &bar = item.bar;
        if (!std::isfinite(bar.openInterest))
            continue;
        double x0 = 0.0;
        double x1 = 0.0;
        slotEdges(context, item, x0, x1);
        const double c = (x0 + x1) / 2.0;
        double y = context.valueToY(bar.openInterest);
        // A line on the top edge would be half clipped away.
        if (bar.openInterest == context.getMaxValue())
            y += 1.0;
        if (line.isEmpty())
            line.append(QPointF(c - 1.0, y));
        line.append(QPointF(c, y));
    }
    QdGraphStyle::drawOutlinedPolyline(*context.getPainter(), line, context.getPalette()->background, 2.6,
                                       context.getPalette()->openInterest, 1, context.getPixelRatio());
}

const std::vector<QdBarDisplayItem> &QdBarGraph::getDisplayBars() const
{
    return displayBars;
}

const QdBarDisplayItem *QdBarGraph::findDisplayItem(const QDateTime &time) const
{
    return QdTimeSpanSearch::find(
        displayBars, time, [](const QdBarDisplayItem &item) { return item.bar.startTime; },
        [](const QdBarDisplayItem &item) { return item.bar.endTime; });
}

void QdBarGraph::OnPaintLegend(QdLegendContext &context)
{
    if (!bars || !context.getPalette())
        return;
    const QDateTime t = context.getMouseTime();
    const QdBarType *bar = bars->getBar(t);
    if (!bar)
        return;
    const int index = bars->getIndex(t, 0);
    const double previousClose = index > 0 ? (*bars)[index - 1].close : bar->open;
    const QdSeries *series = context.getSeries();
    const QString type = series ? series->getName() : QString();
    const QdPalette &palette = *context.getPalette();
    if (type == QLatin1String("PRICE")) {
        paintPriceLegend(context, *bar, previousClose);
    } else if (type == QLatin1String("VOLUME")) {
        context.drawText(QStringLiteral("成交量=") + QdGraphStyle::general(bar->volume),
                         palette.highlight, 5);
    } else if (type == QLatin1String("OPENINTEREST")) {
        context.drawText(QStringLiteral("持仓量=") + QdGraphStyle::general(bar->openInterest),
                         QColor(255, 0, 255), 5);
    }
}

void QdBarGraph::paintPriceLegend(QdLegendContext &context, const QdBarType &bar,
                                  double previousClose) const
{
    const QdPalette &palette = *context.getPalette();
    const int digits = context.getPrecision();
    if (context.isCrosshairVisible())
        context.setLegendBar(bar, previousClose);
    context.drawText(QStringLiteral("开=") + QdGraphStyle::fixed(bar.open, digits), palette.highlight, 5);
    context.drawText(QStringLiteral("高=") + QdGraphStyle::general(bar.high), QColor(Qt::red), 5);
    context.drawText(QStringLiteral("低=") + QdGraphStyle::general(bar.low), QColor(Qt::green), 5);
    context.drawText(QStringLiteral("收=") + QdGraphStyle::general(bar.close), palette.highlight, 5);
    const QdBarDisplayItem *item = findDisplayItem(context.getMouseTime());
    if (!item)
        return;
    auto value = [digits](double v) { return QdGraphStyle::fixed(v, digits); };
    const QColor white(Qt::white);
    if (maDone) {
        for (int k = 0; k < maCount; ++k) {
            if (!std::isnan(item->ma[k]))
                context.drawText(QStringLiteral("MA%1=%2").arg(maPeriods[k]).arg(value(item->ma[k])),
                                 maColors[k], 5);
        }
    }
    if (bollDone) {
        context.drawText(QStringLiteral("BOLL(%1,%2)").arg(bollPeriod).arg(bollWidth), white, 5);
        context.drawText(QStringLiteral("MID=") + value(item->bollMid), maColors[0], 5);
        context.drawText(QStringLiteral("UPPER=") + value(item->bollUpper), maColors[1], 5);
        context.drawText(QStringLiteral("LOWER=") + value(item->bollLower), maColors[2], 5);
    }
    if (expmaDone) {
        context.drawText(QStringLiteral("EXPMA(%1,%2)").arg(expmaPeriods[0]).arg(expmaPeriods[1]),
                         white, 5);
        context.drawText(QStringLiteral("MA1=") + value(item->expma[0]), maColors[0], 5);
        context.drawText(QStringLiteral("MA2=") + value(item->expma[1]), maColors[1], 5);
    }
    if (eneDone) {
        context.drawText(QStringLiteral("ENE(%1,%2,%3)")
                             .arg(enePeriod)
                             .arg(eneUpperPercent)
                             .arg(eneLowerPercent),
                         white, 5);
        context.drawText(QStringLiteral("UPPER=") + value(item->eneUpper), maColors[1], 5);
        context.drawText(QStringLiteral("ENE=") + value(item->eneMid), maColors[0], 5);
        context.drawText(QStringLiteral("LOWER=") + value(item->eneLower), maColors[2], 5);
    }
}

void QdBarGraph::OnGetParams(QMap<QString, QString> &params)
{
    QdGraphParamReader::write(params, QStringLiteral("MA"), maPeriods, maCount);
    const int32_t boll[2] = {bollPeriod, bollWidth};
    QdGraphParamReader::write(params, QStringLiteral("BOLL"), boll, 2);
    QdGraphParamReader::write(params, QStringLiteral("EXPMA"), expmaPeriods, 2);
    const int32_t ene[3] = {enePeriod, eneUpperPercent, eneLowerPercent};
    QdGraphParamReader::write(params, QStringLiteral("ENE"), ene, 3);
}

void QdBarGraph::OnSetParams(const QMap<QString, QString> &params)
{
    QdGraphParamReader::read(params, QStringLiteral("MA"), maPeriods, maCount);
    int32_t boll[2] = {bollPeriod, bollWidth};
    QdGraphParamReader::read(params, QStringLiteral("BOLL"), boll, 2);
    bollPeriod = boll[0];
    bollWidth = boll[1];
    QdGraphParamReader::read(params, QStringLiteral("EXPMA"), expmaPeriods, 2);
    int32_t ene[3] = {enePeriod, eneUpperPercent, eneLowerPercent};
    QdGraphParamReader::read(params, QStringLiteral("ENE"), ene, 3);
    enePeriod = ene[0];
    eneUpperPercent = ene[1];
    eneLowerPercent = ene[2];
}

std::shared_ptr<QdBarList> &QdBarGraph::getBars()
{
    return bars;
}

void QdBarGraph::setBars(const std::shared_ptr<QdBarList> &list)
{
    bars = list;
}

bool QdBarGraph::getShowMA() const
{
    return showMA;
}

void QdBarGraph::setShowMA(bool show)
{
    showMA = show;
}

bool QdBarGraph::getShowBOLL() const
{
    return showBOLL;
}

void QdBarGraph::setShowBOLL(bool show)
{
    showBOLL = show;
}

bool QdBarGraph::getShowEXPMA() const
{
    return showEXPMA;
}

void QdBarGraph::setShowEXPMA(bool show)
{
    showEXPMA = show;
}

bool QdBarGraph::getShowENE() const
{
    return showENE;
}

void QdBarGraph::setShowENE(bool show)
{
    showENE = show;
}

} // namespace QuoteDisplay
