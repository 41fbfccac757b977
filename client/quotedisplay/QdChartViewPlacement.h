#pragma once

#include "quotedisplay/QdDrawingPlacement.h"

namespace QuoteDisplay {

class QdChartView;

// The drawings' placement on a chart view's main pane, for a paint, a hit
// test or an edit. GUI thread only.
class QdChartViewPlacement : public QdDrawingPlacement
{
public:
    explicit QdChartViewPlacement(QdChartView &view);

    QPointF mapToPoint(const QDateTime &time, double price) const override;
    QRectF paneRect() const override;
    double pixelRatio() const override;
    bool canPlaceAt(const QPoint &point) const override;
    QDateTime pointToChart(const QPointF &point, double &price) const override;
    int64_t stepsBetween(const QDateTime &from, const QDateTime &to) const override;
    QDateTime shiftTime(const QDateTime &time, int64_t steps) const override;

private:
    QdChartView &view;
};

} // namespace QuoteDisplay
