/*
 * Holds the operations common to all drawings: checking one, finding the strategy for its tool,
 * painting it and telling which area it covers. Painting and bounds both begin with the validity
 * check, which also guarantees that a strategy exists. The pen, the brush and the anchor handles
 * are set up here, and the strategy adds just the figure. A change to the handles or the pen has
 * to be matched in the bounds.
 */
#include "quotedisplay/QdDrawObjects.h"

#include "quotedisplay/QdCircleDrawObjectStrategy.h"
#include "quotedisplay/QdDrawGeometry.h"
#include "quotedisplay/QdDrawObjectMapper.h"
#include "quotedisplay/QdRayDrawObjectStrategy.h"
#include "quotedisplay/QdRectangleDrawObjectStrategy.h"
#include "quotedisplay/QdSegmentDrawObjectStrategy.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace QuoteDisplay {

namespace {

constexpr double kHandleRadius = 4.0;

// A stored style outside Qt's drawable line styles draws solid.
Qt::PenStyle penStyle(int style)
{
    return style >= Qt::SolidLine && style <= Qt::DashDotDotLine ? static_cast<Qt::PenStyle>(style)
                                                                 : Qt::SolidLine;
}

} // namespace

bool isDrawObjectValid(const QdDrawObjectParam &param)
{
    if (!param.time1.isValid() || !param.time2.isValid())
        return false;
    if (drawAnchorsIdentical(param))
        return false;
    return drawObjectStrategyFor(param.toolType) != nullptr;
}

bool drawAnchorsIdentical(const QdDrawObjectParam &param)
{
    return param.time1 == param.time2 && qFuzzyCompare(param.price1 + 1.0, param.price2 + 1.0);
}

const QdDrawObjectStrategy *drawObjectStrategyFor(int toolType)
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // pointer but must not delete it.
    static const QdRayDrawObjectStrategy ray;
    static const QdSegmentDrawObjectStrategy segment;
    static const QdCircleDrawObjectStrategy circle;
    static const QdRectangleDrawObjectStrategy rectangle;
    switch (toolType) {
    case QdDrawToolRay:
        return &ray;
    case QdDrawToolSegment:
        return &segment;
    case QdDrawToolCircle:
        return &circle;
    case QdDrawToolRectangle:
        return &rectangle;
    default:
        return nullptr;
    }
}

void paintDrawObject(const QdDrawObjectMapper &mapper, QPainter *painter,
                     const QdDrawObjectParam &param, bool selected)
{
    if (!painter || !isDrawObjectValid(param))
        return;
    // Pen widths are divided by the ratio because the painter works in logical pixels: width 2 at
    // ratio 2 becomes a pen of 1.0, which covers 2 device pixels. A ratio of 0 or less counts as
    // 1, which avoids dividing by zero.
    const double ratio = mapper.pixelRatio() > 0.0 ? mapper.pixelRatio() : 1.0;
    const double width = param.width >= 2 ? param.width : 1;
    painter->save();
    painter->setPen(QPen(QBrush(param.color), width / ratio, penStyle(param.style), Qt::SquareCap,
                         Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    // Can't be null here, since isDrawObjectValid has already looked it up.
    const QdDrawObjectStrategy *strategy = drawObjectStrategyFor(param.toolType);
    if (strategy->accepts(param))
        strategy->paint(mapper, painter, param);
    // Drawn after the figure so that the handles lie on top of it. Gray filling marks a locked
    // drawing, black one that can be dragged.
    if (selected) {
        painter->setPen(QPen(QBrush(Qt::white), 1.0 / ratio, Qt::SolidLine, Qt::SquareCap,
                             Qt::BevelJoin));
        painter->setBrush(param.locked ? Qt::gray : Qt::black);
        for (const QPointF &anchor : {mapper.mapToPoint(param.time1, param.price1),
                                      mapper.mapToPoint(param.time2, param.price2)})
            painter->drawEllipse(anchor, kHandleRadius, kHandleRadius);
    }
    painter->restore();
}

QRectF drawObjectBounds(const QdDrawObjectMapper &mapper, const QdDrawObjectParam &param)
{
    if (!isDrawObjectValid(param))
        return QRectF();
    const QPointF p1 = mapper.mapToPoint(param.time1, param.price1);
    const QPointF p2 = mapper.mapToPoint(param.time2, param.price2);
    // The box between the anchors already fits segments and rectangles; rays and circles reach
    // beyond it or stay short of it and are measured below.
    QRectF figure = QRectF(p1, p2).normalized();
    if (param.toolType == QdDrawToolRay) {
        if (const auto line = QdDrawGeometry::ray(p1, p2, mapper.paneRect()))
            figure = QRectF(line->p1(), line->p2()).normalized();
    } else if (param.toolType == QdDrawToolCircle) {
        // The same limit to the pane as in circleRadius, with p1 as the centre.
        const double r = QdDrawGeometry::circleRadius(p1, p2, mapper.paneRect());
        figure = QRectF(p1.x() - r, p1.y() - r, 2 * r, 2 * r);
    }
    // The pen's half width, its square caps and the handles around both
    // anchors.
    const double reach = std::max<double>(param.width, 1) + kHandleRadius + 1.0;
    // The anchors' box is joined in because handles are painted at both anchors even where a
    // shortened circle or ray doesn't reach p2. With width 3 the result grows by 3 + 4 + 1 = 8
    // pixels on each side.
    return figure.united(QRectF(p1, p2).normalized()).adjusted(-reach, -reach, reach, reach);
}

} // namespace QuoteDisplay
