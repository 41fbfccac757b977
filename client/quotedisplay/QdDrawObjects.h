#pragma once

#include "quotedisplay/QdDrawObjectParam.h"

#include <QRectF>

class QPainter;

namespace QuoteDisplay {

class QdDrawObjectMapper;
class QdDrawObjectStrategy;

// Valid: both anchor times valid, the anchors not identical (equal times and
// prices equal under fuzzy comparison) and a strategy for the tool type.
bool isDrawObjectValid(const QdDrawObjectParam &param);
// Equal anchor times and prices equal under fuzzy comparison (of price + 1,
// so that prices near 0 compare sensibly).
bool drawAnchorsIdentical(const QdDrawObjectParam &param);
// The one strategy of a tool type 1..4; null for any other value.
const QdDrawObjectStrategy *drawObjectStrategyFor(int toolType);
// Paints a valid drawing, with anchor handles when selected.
void paintDrawObject(const QdDrawObjectMapper &mapper, QPainter *painter,
                     const QdDrawObjectParam &param, bool selected);
// Where paintDrawObject paints the drawing, its handles included; empty for
// a drawing it does not paint.
QRectF drawObjectBounds(const QdDrawObjectMapper &mapper, const QdDrawObjectParam &param);

} // namespace QuoteDisplay
