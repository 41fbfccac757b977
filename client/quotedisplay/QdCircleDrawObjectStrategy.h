#pragma once

#include "quotedisplay/QdDrawObjectStrategy.h"

namespace QuoteDisplay {

// A circle around anchor 1 through anchor 2, kept inside the pane.
class QdCircleDrawObjectStrategy final : public QdDrawObjectStrategy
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
