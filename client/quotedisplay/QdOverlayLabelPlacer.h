#pragma once

#include <QRectF>
#include <QSizeF>

#include <vector>

namespace QuoteDisplay {

// Finds room for the labels of the order and position lines in the main
// pane: beside its line (above it, else below it), as far right as it goes
// without covering a candle or a label placed before. A label with no such
// room becomes a tag at its line's height in the price column left of the
// pane (as wide as the column: the caller shortens its text), and one that
// finds no room there either is left out, its line drawn alone. The pane is
// looked at in whole pixel columns, each with the span the candles cover in
// it.
class QdOverlayLabelPlacer
{
public:
    // column: the price column beside the pane, empty for none.
    QdOverlayLabelPlacer(const QRectF &pane, const QRectF &column);

    // A candle (its wick and body) from left to right, top to bottom.
    void addCandle(double left, double right, double top, double bottom);
    // The box of a label of the size beside a line at y in the pane, empty
    // when it finds no room; a box found is kept clear of by the labels
    // placed later.
    QRectF besideLine(double y, const QSizeF &size);
    // The box of a tag of the height at y in the price column, empty when
    // the tags there leave no room.
    QRectF inColumn(double y, double height);
    // The tags placed in the price column.
    const std::vector<QRectF> &columnTags() const { return tags; }

private:

    bool columnFree(int column, double top, double bottom) const;

    QRectF pane;
    QRectF column;
    // Per column the highest and lowest y a candle covers; top > bottom for
    // a column without candles.
    std::vector<double> columnTop;
    std::vector<double> columnBottom;
    std::vector<QRectF> placed;
    std::vector<QRectF> tags;
};

} // namespace QuoteDisplay
