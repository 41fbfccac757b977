#pragma once

#include <QRect>

#include <vector>

class QImage;

namespace QuoteDisplay {

// Where two images of the same size and 32-bit format differ: one rectangle
// per band of bandRows rows that holds a differing pixel, from the band's
// leftmost to its rightmost differing column. A live quote changes a chart's
// last bars and labels, not the whole frame; a surface that takes in only
// these rectangles skips the rest. Images of different sizes or formats
// differ everywhere.
class QdImageDiff
{
public:
    static constexpr int bandRows = 16;

    static std::vector<QRect> changedRects(const QImage &now, const QImage &before);
};

} // namespace QuoteDisplay
