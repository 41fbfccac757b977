#pragma once

#include "quotedisplay/QdDrawObjectStrategy.h"

namespace QuoteDisplay {

// A ray from anchor 1 through anchor 2 to the border of the pane.
class QdRayDrawObjectStrategy final : public QdDrawObjectStrategy
{
public:
    QdDrawToolType getToolType() const override;
    void paint(const QdDrawObjectMapper &mapper, QPainter *painter,
               const QdDrawObjectParam &param) const override;

protected:
    std::optional<double> bodyDistance(const QdDrawObjectMapper &mapper, const QPointF &point,
                                       const QPointF &p1, const QPointF &p2) const override;
};

} // namespace QuoteDisplay
