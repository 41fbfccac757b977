#pragma once

#include <QColor>

namespace QuoteDisplay {

// The ten colours of a chart; graphs address them by position.
struct QdPalette
{
    QColor foreground = QColor(Qt::white);
    QColor background = QColor(Qt::black);
    QColor rise = QColor(255, 64, 64);
    QColor fall = QColor(15, 195, 81);
    QColor flat = QColor(Qt::white);
    QColor axis = QColor(51, 58, 64);
    QColor label = QColor(128, 128, 128);
    QColor infoText = QColor(Qt::white);
    QColor openInterest = QColor(255, 0, 255);
    QColor highlight = QColor(220, 220, 10);
};

} // namespace QuoteDisplay
