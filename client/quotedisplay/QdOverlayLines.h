#pragma once

class QPainter;

namespace QuoteDisplay {

class QdOverlayLineMapper;
struct QdOverlayLineItem;

// Paints one visible, labelled line across the pane; a price outside the
// range sticks to the pane's top or bottom edge. The label is plain text.
void paintOverlayLine(const QdOverlayLineMapper &mapper, QPainter *painter,
                      const QdOverlayLineItem &item);

} // namespace QuoteDisplay
