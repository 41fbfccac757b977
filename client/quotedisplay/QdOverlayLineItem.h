#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <cstdint>

namespace QuoteDisplay {

// One horizontal line across the main pane with its label box: a working
// order or a position of the current account.
struct QdOverlayLineItem
{
    double price = 0.0;
    // Drawn as plain text; a line without text is not drawn.
    QString text;
    QColor lineColor;
    QColor textColor;
    QColor backgroundColor = QColor(Qt::black);
    // A Qt pen style; 2 is a dashed line.
    int32_t penStyle = 2;
    // When not empty, replaces the style's dashes.
    QVector<qreal> dashPattern;
    bool visible = false;
};

} // namespace QuoteDisplay
