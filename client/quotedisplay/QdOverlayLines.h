#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class QFont;
class QPainter;

namespace QuoteDisplay {

class QdOverlayLineMapper;
struct QdOverlayLineItem;

// Paints one visible, labelled line across the pane; a price outside the
// range sticks to the pane's top or bottom edge. The label is plain text.
void paintOverlayLine(const QdOverlayLineMapper &mapper, QPainter *painter,
                      const QdOverlayLineItem &item);
// The same with the label text in the given box (at the pane's left edge by
// the line above); an empty box draws the line alone.
void paintOverlayLine(const QdOverlayLineMapper &mapper, QPainter *painter,
                      const QdOverlayLineItem &item, const QRectF &labelBox, const QString &text);
// Where the line lies; NaN for a line that is not drawn.
double overlayLineY(const QdOverlayLineMapper &mapper, const QdOverlayLineItem &item);
// The size of the line's label box in the font.
QSizeF overlayLabelSize(const QFont &font, const QdOverlayLineItem &item);

} // namespace QuoteDisplay
