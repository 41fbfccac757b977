#pragma once

#include "quotedisplay/QdGraphOverlayLineMapper.h"

#include <QRectF>
#include <QString>

#include <vector>

class QFontMetricsF;

namespace QuoteDisplay {

class QdAxisClass;
class QdOverlayLabelPlacer;
class QdPaintContextClass;
struct QdOverlayLineItem;

// Where the labels of the order and position lines of the main pane go,
// clear of the candles and of each other: the whole text beside its line,
// else its leading words there (the price and the side come first), else a
// tag in the price column cut to the column's width, else none (the line is
// drawn alone). GUI thread only.
class QdOverlayLabelLayout
{
public:
    struct Label
    {
        const QdOverlayLineItem *item;
        // Empty for a line without its label.
        QRectF box;
        QString text;
    };

    // The lines in painting order; the context's bar window gives the
    // candles. The price column ends columnGap pixels left of the pane.
    QdOverlayLabelLayout(const QdAxisClass &main, QdPaintContextClass &context, const QFontMetricsF &metrics,
                         const std::vector<const QdOverlayLineItem *> &lines, double pixelRatio, double columnGap);

    // The lines' mapping over the main pane's first series.
    static QdGraphOverlayLineMapper mapperOf(const QdAxisClass &main, double pixelRatio);

    // One per line that lies on the pane.
    std::vector<Label> labels;
    // The tags in the price column.
    std::vector<QRectF> tags;

private:
    static Label place(QdOverlayLabelPlacer &placer, const QFontMetricsF &metrics, const QdOverlayLineItem &item,
                       double y);
};

} // namespace QuoteDisplay
