#pragma once

#include <QColor>
#include <QDateTime>

#include <cstdint>

namespace QuoteDisplay {

// One drawing of a chart, anchored in data coordinates (time, price) so that
// it stays on its bars when the view moves.
struct QdDrawObjectParam
{
    // A QdDrawToolType value.
    int32_t toolType = 0;
    QColor color = QColor(Qt::yellow);
    // Pen width in screen pixels; below 2 draws 1 pixel wide.
    int32_t width = 1;
    // Qt pen style: 1 solid, 2 dash, 3 dot.
    int32_t style = 1;
    // Locked drawings are neither dragged nor deleted.
    bool locked = false;
    QDateTime time1;
    double price1 = 0.0;
    QDateTime time2;
    double price2 = 0.0;
};

} // namespace QuoteDisplay
