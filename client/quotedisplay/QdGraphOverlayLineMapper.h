#pragma once

#include "quotedisplay/QdOverlayLineMapper.h"

namespace QuoteDisplay {

// The widget's mapper for one paint: built from the main pane's plot
// rectangle and the range of its first series. A range whose ends are equal
// (fuzzily) is widened by 1, so that no mapping divides by zero.
class QdGraphOverlayLineMapper final : public QdOverlayLineMapper
{
public:
    QdGraphOverlayLineMapper(const QRectF &rect, double minValue, double maxValue, double pixelRatio);

    QRectF paneRect() const override;
    double valueToY(double price) const override;
    double maxValue() const override;
    double minValue() const override;
    double pixelRatio() const override;

private:
    QRectF rect;
    double min;
    double max;
    double ratio;
};

} // namespace QuoteDisplay
