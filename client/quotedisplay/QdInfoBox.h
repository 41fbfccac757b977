#pragma once

#include "quotedisplay/QdBarType.h"
#include "quotedisplay/QdPalette.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace QuoteDisplay {

// The information box of a K-line chart: the rows it shows of the bar under
// the crosshair and where it goes in the main pane. Plain functions; the
// chart painter measures and draws it. GUI thread only.
class QdInfoBox
{
public:
    // Rows are as tall as the font and this at least.
    static constexpr double kRowHeight = 12.0;
    // Room between the rows and the border, and between the box and the
    // pane's edge.
    static constexpr double kPadding = 3.0;

    // One row; an invalid colour keeps the pen of the row above.
    struct Row
    {
        QString text;
        QColor color;
    };

    // Time, then each name above its value; prices with the pane's decimals.
    static std::vector<Row> rows(const QdBarType &bar, double referencePrice, int precision,
                                 const QdPalette &palette);
    // The rows with each name and its value on one line, for a pane too low
    // for the rows one under the other.
    static std::vector<Row> compactRows(const std::vector<Row> &rows);
    // Where a box of the size goes in the main pane's inner rectangle with
    // the cursor at cursorX: a top corner away from the cursor, else the
    // other top corner, else a bottom corner, the first clear of the boxes
    // to avoid; empty when none is.
    static QRectF place(const QRectF &inner, double cursorX, const QSizeF &size,
                        const std::vector<QRectF> &avoid = {});
};

} // namespace QuoteDisplay
