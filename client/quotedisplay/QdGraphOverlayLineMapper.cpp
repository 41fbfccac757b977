#include "quotedisplay/QdGraphOverlayLineMapper.h"

#include <QtGlobal>

namespace QuoteDisplay {

QdGraphOverlayLineMapper::QdGraphOverlayLineMapper(const QRectF &paneRect, double minValue,
                                                   double maxValue, double pixelRatio)
    : rect(paneRect)
    , min(minValue)
    , max(maxValue)
    , ratio(pixelRatio > 0.0 ? pixelRatio : 1.0)
{
    // qFuzzyCompare is |a - b| * 1e12 <= min(|a|, |b|); exact equality covers
    // a range of 0..0, which it does not.
    if (max == min || qFuzzyCompare(max, min))
        max = min + 1.0;
}

QRectF QdGraphOverlayLineMapper::paneRect() const
{
    return rect;
}

double QdGraphOverlayLineMapper::valueToY(double price) const
{
    return rect.top() + (max - price) * rect.height() / (max - min);
}

double QdGraphOverlayLineMapper::maxValue() const
{
    return max;
}

double QdGraphOverlayLineMapper::minValue() const
{
    return min;
}

double QdGraphOverlayLineMapper::pixelRatio() const
{
    return ratio;
}

} // namespace QuoteDisplay
