/*
 * Answers a drawing's placement questions from the current state of one chart view: conversions
 * between time, price and pixels are handed on to the view, while the pane rectangle and pixel
 * ratio are read from its document and context. Nothing is cached, so two calls can differ if the
 * view changed in between. The view is held by reference and must outlive this object.
 */
#include "quotedisplay/QdChartViewPlacement.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdChartView.h"

namespace QuoteDisplay {

QdChartViewPlacement::QdChartViewPlacement(QdChartView &chartView)
    : view(chartView)
{
}

QPointF QdChartViewPlacement::mapToPoint(const QDateTime &time, double price) const
{
    return view.mapToPoint(time, price);
}

QRectF QdChartViewPlacement::paneRect() const
{
    const QdDocumentClass &document = view.document;
    return document.axes.empty() ? QRectF() : document.axes.front().plotRect;
}

double QdChartViewPlacement::pixelRatio() const
{
    return view.context.pixelRatio;
}

bool QdChartViewPlacement::canPlaceAt(const QPoint &point) const
{
    return !view.document.axes.empty() && view.document.axes.front().plotRect.contains(QPointF(point))
        && view.document.timeScale && view.context.viewSpanMsecs > 0;
}

QDateTime QdChartViewPlacement::pointToChart(const QPointF &point, double &price) const
{
    return view.pointToChart(point, price);
}

int64_t QdChartViewPlacement::stepsBetween(const QDateTime &from, const QDateTime &to) const
{
    // With a bar window active a step is one bar, so times at indexes 40 and 52 are 12 steps
    // apart; otherwise the difference comes from the view's trading time. A to before from gives a
    // negative count.
    if (view.context.barWindowActive()) {
        const QdBarList *list = view.context.barWindowList;
        return list->getIndex(to, 0) - list->getIndex(from, 0);
    }
    return view.tradingMsecs(to) - view.tradingMsecs(from);
}

QDateTime QdChartViewPlacement::shiftTime(const QDateTime &time, int64_t steps) const
{
    return view.shiftTime(time, steps);
}

} // namespace QuoteDisplay
