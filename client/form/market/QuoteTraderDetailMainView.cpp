/*
 * Keeps a bounded list of deals and paints the part of it that starts at firstRow as a five-column
 * table. addDeal appends, drops the oldest deals beyond the limit and, unless paused, moves the
 * window to the newest. A double click pauses or resumes that following, the wheel moves the
 * window and a press frames a row. After a change of viewRect or rowHeight resizeView has to run,
 * since painting and hit tests use the rectangles it computes.
 */
#include "form/market/QuoteTraderDetailMainView.h"

#include "form/market/QuoteCellFormat.h"

#include <QPainter>

namespace {
// Sevenths of the header width per column position.
const int kColumnUnits[5] = {2, 2, 1, 1, 1};
} // namespace

QuoteTraderDetailMainView::QuoteTraderDetailMainView(QWidget *host) : TraderDetailViewBase(host)
{
    columnTitles = {{0, QStringLiteral("北京")},
                    {1, QStringLiteral("价格")},
                    {2, QStringLiteral("现手")},
                    {3, QStringLiteral("仓差")},
                    {4, QStringLiteral("性质")}};
}

QString QuoteTraderDetailMainView::natureText(int property)
{
    // The list shows codes the deal records do not name as "--".
    const bool named = (property >= 0 && property <= 4) || property == 9;
    return named ? InstrumentDealDetailModel::propertyTextOf(property) : QStringLiteral("--");
}

void QuoteTraderDetailMainView::addDeal(const InstrumentDealDetailModel &deal, const InstrumentQuoteModel &quote)
{
    // The first quote after construction or clearDeals is kept for the settlement price and the
    // decimals; later ones are not stored. A change of instrument therefore needs clearDeals
    // first.
    if (this->quote.instrumentID.isEmpty()) {
        this->quote = quote;
        priceDecimals = QuoteCellFormat::priceDecimals(quote.instrumentID);
    }
    deals.append(deal);
    dropOldestDeals();
    // While paused the deal is still stored, but the window stays where the user left it.
    if (!paused) {
        scrollToLatest();
        host->update(bodyRect);
    }
}

void QuoteTraderDetailMainView::dropOldestDeals()
{
    const int excess = deals.size() - kMaxDeals;
    if (excess <= 0)
        return;
    deals.erase(deals.begin(), deals.begin() + excess);
    // Both indices move with the erased deals so that they keep naming the same ones: with an
    // excess of 1, firstRow 10 becomes 9 and selectedRow 12 becomes 11. A selected deal that was
    // itself erased gives -1, no selection.
    firstRow = qMax(0, firstRow - excess);
    if (selectedRow >= 0)
        selectedRow = selectedRow >= excess ? selectedRow - excess : -1;
}

void QuoteTraderDetailMainView::clearDeals()
{
    deals.clear();
    firstRow = 0;
    rowCapacity = 0;
    paused = false;
    // A frame left from the old list would come back on an unrelated deal.
    selectedRow = -1;
    quote = InstrumentQuoteModel();
    priceDecimals = PriceText::kUnknownDecimals;
}

void QuoteTraderDetailMainView::resizeView()
{
    // The order matters: copyPaintCells reads the columns laid out here, and scrollToLatest needs
    // the new bodyRect.
    layoutColumns();
    copyPaintCells();
    scrollToLatest();
}

void QuoteTraderDetailMainView::layoutColumns()
{
    headerRect = QRect(QPoint(viewRect.left(), viewRect.top()),
                       QPoint(viewRect.right(), viewRect.top() + rowHeight));
    bodyRect = QRect(QPoint(viewRect.left(), viewRect.top() + rowHeight + 1),
                     QPoint(viewRect.right(), viewRect.bottom()));
    // A width of 350 gives a unit of 50. QRect includes both corner points, so a cell covers width
    // + 1 pixels and the next starts after it: 0 to 100, 101 to 201, 202 to 252, 253 to 303, 304
    // to 354. The last one can thus end past the header's right edge.
    const int unit = (headerRect.right() - headerRect.left() + 1) / 7;
    columnCells.clear();
    int x = headerRect.left();
    for (int position = 0; position < 5; ++position) {
        const int width = kColumnUnits[position] * unit;
        const int columnId = columnIds[size_t(position)];
        columnCells.append(ColumnCell{columnId, QRect(QPoint(x, headerRect.top()), QPoint(x + width, headerRect.bottom())),
                                      columnTitles.value(columnId)});
        x += width + 1;
    }
}

void QuoteTraderDetailMainView::copyPaintCells()
{
    paintCells.clear();
    for (int position = firstColumn; position < columnCells.size(); ++position) {
        const ColumnCell &cell = columnCells.at(position);
        paintCells.append(PaintCell{position, cell.columnId, cell.rect, cell.title});
    }
}

void QuoteTraderDetailMainView::scrollToLatest()
{
    const int height = bodyRect.bottom() - bodyRect.top() + 1;
    if (height < 0 || rowHeight <= 0)
        return;
    // Counts whole rows: a body of 270 pixels with rows of 26 holds 10. With 50 deals firstRow
    // becomes 40; with 6 it stays at 0 and the rest of the body is empty.
    rowCapacity = height / rowHeight;
    if (firstRow + rowCapacity != deals.size())
        firstRow = qMax(0, deals.size() - rowCapacity);
}

QString QuoteTraderDetailMainView::cellText(const InstrumentDealDetailModel &deal, int columnId) const
{
    switch (columnId) {
    case 0:
        return deal.tradingTimeText;
    case 1:
        // Written as a negation so that NaN, which fails every comparison, is shown as "-" like
        // zero and negative prices.
        if (!(deal.tradingPrice > 0) || deal.tradingPrice >= InstrumentQuoteModel::absentPriceBound)
            return QStringLiteral("-");
        return PriceText::fixed(deal.tradingPrice, priceDecimals);
    case 2:
        return QString::number(deal.volume);
    case 3:
        return QString::number(deal.oi);
    case 4:
        return natureText(deal.property);
    default:
        return QString();
    }
}

QColor QuoteTraderDetailMainView::cellColour(const InstrumentDealDetailModel &deal, int columnId) const
{
    if (columnId != 1)
        return textColor;
    const float settlement = quote.preSettlementPrice;
    // Without a settlement (absent or 0) there is nothing to compare with.
    if (settlement == InstrumentQuoteModel::absentPrice || settlement == 0)
        return textColor;
    // Differences of up to 0.0001 either way count as unchanged and keep the text colour: against
    // a settlement of 3500, a price of 3500.5 is up and 3500 is neutral.
    const float difference = float(deal.tradingPrice) - settlement;
    if (difference > 0.0001f)
        return upColor;
    if (difference < -0.0001f)
        return downColor;
    return textColor;
}

void QuoteTraderDetailMainView::paintView(QPainter *painter)
{
    // Paired with restore below, so the fonts, pens and brush set while painting do not leak to
    // the caller's painter.
    painter->save();
    painter->setFont(titleFont);
    for (const PaintCell &cell : qAsConst(paintCells)) {
        painter->setPen(textColor);
        painter->drawText(cell.rect, Qt::AlignCenter, cell.title);
    }
    painter->setPen(QPen(textColor, 1));
    paintRows(painter);
    painter->restore();
}

void QuoteTraderDetailMainView::paintRows(QPainter *painter)
{
    const int height = bodyRect.bottom() - bodyRect.top() + 1;
    if (height < 0 || rowHeight <= 0)
        return;
    // Worked out from bodyRect again instead of read from rowCapacity, which clearDeals sets to 0.
    const int capacity = height / rowHeight;
    for (int i = firstRow; i < firstRow + capacity && i < deals.size(); ++i) {
        const InstrumentDealDetailModel &deal = deals.at(i);
        // With the body starting at 27, rows of 26 and firstRow 10, deal 12 is drawn at 27 + 26 *
        // 2 = 79. The mouse methods invert this sum, so the two must change together.
        const int top = bodyRect.top() + rowHeight * (i - firstRow);
        const int bottom = top + rowHeight;
        for (const PaintCell &cell : qAsConst(paintCells)) {
            painter->setFont(cell.columnId == 0 ? timeFont : rowFont);
            painter->setPen(cellColour(deal, cell.columnId));
            painter->drawText(QRect(QPoint(cell.rect.left(), top), QPoint(cell.rect.right(), bottom)), Qt::AlignCenter,
                              cellText(deal, cell.columnId));
        }
        // Drawn after the row's cells and without a brush, so the frame does not fill over their
        // text. Its right side is cut at the body, which the last cell can exceed.
        if (i == selectedRow && !paintCells.isEmpty()) {
            painter->setPen(QColor(255, 0, 0));
            painter->setBrush(Qt::NoBrush);
            const int right = qMin(paintCells.last().rect.right(), bodyRect.right());
            painter->drawRect(QRect(QPoint(bodyRect.left(), top), QPoint(right, bottom)));
        }
    }
}

bool QuoteTraderDetailMainView::mousePressAt(int x, int y)
{
    // The result tells whether the point lies in this view at all; a press on the header returns
    // true but changes nothing.
    if (!viewRect.contains(x, y))
        return false;
    if (!bodyRect.contains(x, y) || rowHeight <= 0)
        return true;
    const int row = firstRow + (y - bodyRect.top()) / rowHeight;
    if (row == selectedRow)
        return true;
    // A press below the last deal clears the selection.
    selectedRow = row < deals.size() ? row : -1;
    host->update(bodyRect);
    return true;
}

bool QuoteTraderDetailMainView::mouseDoubleClickAt(int x, int y)
{
    if (!viewRect.contains(x, y))
        return false;
    if (!bodyRect.contains(x, y) || rowHeight <= 0)
        return true;
    // Empty space below the last deal does not toggle the pause.
    if (firstRow + (y - bodyRect.top()) / rowHeight >= deals.size())
        return true;
    if (!paused) {
        paused = true;
        return true;
    }
    // The second double click jumps to the newest deal before following resumes, without waiting
    // for another deal to arrive.
    scrollToLatest();
    host->update(bodyRect);
    paused = false;
    return true;
}

void QuoteTraderDetailMainView::wheelAt(int degrees)
{
    const int before = firstRow;
    // Every full 15 degrees move three rows, and positive degrees go to older deals: 30 degrees
    // take firstRow from 40 to 34.
    firstRow -= (degrees / 15) * 3;
    // The upper bound keeps the last page full: 50 deals with room for 10 allow at most 40, and a
    // list shorter than the page stays at 0.
    firstRow = qBound(0, firstRow, qMax(0, deals.size() - rowCapacity));
    if (firstRow != before)
        host->update(bodyRect);
}
