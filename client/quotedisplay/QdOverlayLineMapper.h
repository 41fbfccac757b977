#pragma once

#include <QRectF>

namespace QuoteDisplay {

// Where the overlay lines go: the main pane's plot rectangle and its value
// range.
class QdOverlayLineMapper
{
public:
    virtual ~QdOverlayLineMapper() = default;
    virtual QRectF paneRect() const = 0;
    virtual double valueToY(double price) const = 0;
    virtual double maxValue() const = 0;
    virtual double minValue() const = 0;
    virtual double pixelRatio() const = 0;
};

} // namespace QuoteDisplay
