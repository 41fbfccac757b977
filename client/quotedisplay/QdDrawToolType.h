#pragma once

namespace QuoteDisplay {

// The drawing tools; the value travels in the widget's drawToolChanged.
enum QdDrawToolType : int {
    QdDrawToolNone = 0,
    QdDrawToolRay = 1,
    QdDrawToolSegment = 2,
    QdDrawToolCircle = 3,
    QdDrawToolRectangle = 4,
};

} // namespace QuoteDisplay
