#pragma once

#include "quotedisplay/QdDrawHitResult.h"
#include "quotedisplay/QdDrawObjectParam.h"
#include "quotedisplay/QdDrawToolType.h"

#include <QPointF>

#include <optional>

class QPainter;

namespace QuoteDisplay {

class QdDrawObjectMapper;

// Geometry, hit test and painting of one drawing tool. Strategies hold no
// state; one instance of each exists for the whole run
// (drawObjectStrategyFor).
class QdDrawObjectStrategy
{
public:
    QdDrawObjectStrategy() = default;
    QdDrawObjectStrategy(const QdDrawObjectStrategy &) = delete;
    QdDrawObjectStrategy &operator=(const QdDrawObjectStrategy &) = delete;
    virtual ~QdDrawObjectStrategy() = default;

    virtual QdDrawToolType getToolType() const = 0;
    virtual bool accepts(const QdDrawObjectParam &param) const;
    // Anchor 1, then anchor 2 within max(2.5 w, 6) pixels, then the body
    // within max(w + 2, 4) pixels; the body only of a valid drawing.
    virtual QdDrawHitResult hitTest(const QdDrawObjectMapper &mapper, QPointF point,
                                    const QdDrawObjectParam &param, int index) const;
    virtual void paint(const QdDrawObjectMapper &mapper, QPainter *painter,
                       const QdDrawObjectParam &param) const = 0;

protected:
    // Pixels from the point to the figure; none when the figure does not
    // exist.
    virtual std::optional<double> bodyDistance(const QdDrawObjectMapper &mapper, const QPointF &point,
                                               const QPointF &p1, const QPointF &p2) const = 0;
};

} // namespace QuoteDisplay
