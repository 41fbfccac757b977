/*
 * Draws a price ladder with buy, price and sell columns, and turns clicks, pointer moves and wheel
 * turns over it into signals and scrolling. Rows, orders and positions are handed in, while quotes
 * are fetched again for each paint. resizeView has to set rowsRect before rows can show, since
 * painting, hit-testing and scrolling share it with rowHeight and firstVisibleRow. A timer moves
 * the view after the last price and then repaints; where the rows do not reach far enough,
 * rowsNeeded asks for others.
 */
#include "custom/orderview/ClickPriceOrderListMainView.h"

#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "util/CodeText.h"

#include <QPainter>
#include <QTimerEvent>

#include <easylogging++.h>

#include <algorithm>
#include <cmath>

ClickPriceOrderListMainView::ClickPriceOrderListMainView(QWidget *host) : OrderViewBase(host)
{
    // Painting, following and jumping read quotes through this callable, and hasPosition finds
    // instruments through the next one, so either source can be exchanged without touching them.
    quoteSnapshot = [](const QString &id) { return MarketManager::instance()->getInstrumentQuoteSnapshot(id); };
    findInstrument = [](const QString &id, bool *found) {
        return MarketInstrumentManager::instance()->getInstrument(id, found);
    };
    // Both types are arguments of buyOpenOrSellOpenClicked; a queued connection can carry them
    // only if the meta-type system knows them.
    qRegisterMetaType<CilckPriceOrderModel>();
    qRegisterMetaType<MousePressBttonType>();
    // The half-second tick brings new quotes on screen, as nothing here is told when a quote
    // changes.
    repaintTimerId = startTimer(500, Qt::CoarseTimer);
}

ClickPriceOrderListMainView::~ClickPriceOrderListMainView() = default;

// Equal within one part in 100000 of the smaller magnitude, which absorbs the rounding of row
// prices held as float. At 5000 a gap of 0.04 matches (4000 <= 5000) and one of 0.06 does not
// (6000 > 5000). Zero matches only zero.
bool ClickPriceOrderListMainView::samePrice(double a, double b)
{
    return std::fabs(a - b) * 100000.0 <= std::min(std::fabs(a), std::fabs(b));
}

// Both maps are rebuilt with the rows, as they hold indexes into them. firstVisibleRow is left as
// it was; following is switched on again, so the next timer tick can centre the market.
void ClickPriceOrderListMainView::setRowModels(const QList<CilckPriceOrderModel> &rows)
{
    m_instrumentModelDataList = rows;
    priceRowMap.clear();
    m_instrumentListViewMap.clear();
    for (int i = 0; i < rows.size(); ++i) {
        priceRowMap.insert(rows.at(i).price, i);
        m_instrumentListViewMap.insert(i, i);
    }
    hoverRow = rows.isEmpty() ? -1 : 0;
    followsMarket = true;
    showMarketDirection(0);
}

// A QRect made from two points includes both corners, so each column starts one pixel after the
// one before it ends. For an area from x 0 to 599, step is 99 and the columns are 0-99, 100-496
// and 497-596.
void ClickPriceOrderListMainView::resizeView()
{
    rowsRect = area;
    const int w = area.right();
    const int step = w / 6;
    columns.clear();
    const QRect buy(QPoint(area.left(), area.top()), QPoint(area.left() + step, area.bottom()));
    const QRect price(QPoint(buy.right() + 1, area.top()), QPoint(buy.right() + 1 + 4 * step, area.bottom()));
    const QRect sell(QPoint(price.right() + 1, area.top()), QPoint(price.right() + 1 + step, area.bottom()));
    columns = {{0, buy}, {1, price}, {2, sell}};
    visibleColumns.clear();
    for (const LadderColumn &column : columns) {
        visibleColumns.append(column);
        if (column.rect.right() >= w)
            break;
    }
    calculateRowDisplayData();
}

// Counts the whole rows that fit and pulls firstVisibleRow back when the view would run past the
// last row: with 100 rows, 20 in view and a first row of 90, it becomes 80. With fewer rows than
// fit it becomes 0.
void ClickPriceOrderListMainView::calculateRowDisplayData()
{
    const int h = rowsRect.bottom() - rowsRect.top() + 1;
    if (h < 0 || rowHeight <= 0)
        return;
    visibleRowCount = h / rowHeight;
    const int count = m_instrumentModelDataList.size();
    if (firstVisibleRow + visibleRowCount > count)
        firstVisibleRow = std::max(0, count - visibleRowCount);
    // This pass changes nothing; it reports display rows without a usable map entry, which
    // paintView leaves blank.
    for (int d = firstVisibleRow; d < firstVisibleRow + visibleRowCount && d < count; ++d) {
        const auto entry = m_instrumentListViewMap.constFind(d);
        if (entry == m_instrumentListViewMap.constEnd())
            LOG(ERROR) << QStringLiteral("m_instrumentListViewMap中没有当前行号%1").arg(d);
        else if (entry.value() >= count)
            LOG(ERROR) << QStringLiteral("当前显示行%1对应的m_instrumentModelDataList下标%2超出了范围").arg(d).arg(entry.value());
    }
}

void ClickPriceOrderListMainView::paintView(QPainter *painter)
{
    painter->save();
    const int h = rowsRect.bottom() - rowsRect.top() + 1;
    if (h >= 0 && rowHeight > 0) {
        const int n = h / rowHeight;
        const int count = m_instrumentModelDataList.size();
        for (int d = firstVisibleRow; d < firstVisibleRow + n && d < count; ++d) {
            const auto entry = m_instrumentListViewMap.constFind(d);
            if (entry == m_instrumentListViewMap.constEnd() || entry.value() >= count)
                continue;
            const CilckPriceOrderModel &row = m_instrumentModelDataList.at(entry.value());
            // Read for each row at each paint, so colours and volumes follow the quote without new
            // row models.
            const InstrumentQuoteModel quote = quoteSnapshot(row.instrumentId);
            const int top = rowsRect.top() + rowHeight * (d - firstVisibleRow);
            const int bottom = top + rowHeight;
            paintRowCells(painter, row, quote, top, bottom);
            if (d == hoverRow && !visibleColumns.isEmpty())
                paintHover(painter, top, bottom);
        }
    }
    // The grid is drawn after the rows, so cell fills and hover boxes cannot cover it. For an area
    // from 0 to 599 the vertical lines stand at 0, 99, 495 and 599.
    const int w = area.right();
    const int step = w / 6;
    painter->setPen(QPen(gridColour, 1));
    painter->setBrush(Qt::NoBrush);
    for (int x : {area.left(), step, 5 * step, w})
        painter->drawLine(x, area.top(), x, area.bottom());
    painter->drawLine(area.left(), area.top(), w, area.top());
    painter->drawLine(area.left(), area.bottom(), w, area.bottom());
    painter->restore();
}

void ClickPriceOrderListMainView::paintRowCells(QPainter *painter, const CilckPriceOrderModel &row,
                                                const InstrumentQuoteModel &quote, int top, int bottom)
{
    // Without a quote the whole row stays blank, working volumes included.
    if (quote.instrumentID.isEmpty())
        return;
    const double price = row.price;
    const int w = area.right();
    const int step = w / 6;
    const QRect buyLabel(QPoint(area.left(), top), QPoint(area.left() + step - 1, top + rowHeight - 1));
    painter->setFont(rowFont);
    for (const LadderColumn &column : visibleColumns) {
        const QRect cell(QPoint(column.rect.left(), top), QPoint(column.rect.right(), bottom));
        if (column.id == 0) {
            paintWorkingVolume(painter, row, LOCTradeDirectionType_Buy, cell);
            continue;
        }
        if (column.id == 2) {
            paintWorkingVolume(painter, row, LOCTradeDirectionType_Sell, cell);
            // The mark belongs to the instrument, not to a price, so it is tied to the row of the
            // last price.
            if (samePrice(price, quote.lastPrice) && hasPosition(row.instrumentId)) {
                painter->setPen(QColor(0, 85, 0));
                painter->drawText(cell, Qt::AlignLeft | Qt::AlignTop, tr("持仓"));
            }
            continue;
        }
        // The ask is tested first, so a price that passes both tests counts as upper. With bid 99
        // and ask 101, rows from 101 up are green, rows from 99 down are red and 100 stays white.
        const bool upper = price >= quote.askPrice1;
        const bool lower = !upper && price <= quote.bidPrice1;
        QColor fill(255, 255, 255);
        QColor text(0, 0, 0);
        if (upper) {
            fill = QColor(156, 255, 179);
            text = QColor(0, 85, 0);
            if (!samePrice(price, quote.askPrice1) && !samePrice(price, quote.highestPrice)
                && samePrice(price, quote.lowestPrice))
                fill = QColor(170, 255, 127);
        } else if (lower) {
            fill = QColor(255, 170, 173);
            text = QColor(170, 0, 0);
        }
        painter->setPen(priceCellOutlineColour);
        painter->setBrush(fill);
        painter->drawRect(cell);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(text);
        painter->drawText(cell, Qt::AlignCenter, priceText(price));
        // Three times the cell's left edge is about the middle of the column when the area starts
        // at 0: for a cell from 100 to 496 the volume is centred in 300 to 496.
        const QRect volumePart(QPoint(3 * cell.left(), cell.top()), cell.bottomRight());
        // Leaves its colour in the painter, so each caller sets the pen again before its label.
        auto bandLine = [&](const QColor &colour, int y) {
            painter->setPen(QPen(colour, 1));
            painter->drawLine(area.left(), y, area.right(), y);
        };
        if (upper) {
            // A row gets one mark, the first that matches: the ask volume goes before the highest
            // price, and that before the lowest.
            if (samePrice(price, quote.askPrice1)) {
                painter->drawText(volumePart, Qt::AlignCenter, QString::number(quote.askVolume1));
            } else if (samePrice(price, quote.highestPrice)) {
                bandLine(QColor(0, 85, 0), top);
                painter->setPen(QColor(0, 85, 255));
                painter->drawText(buyLabel, Qt::AlignRight | Qt::AlignVCenter, tr("最高价"));
            } else if (samePrice(price, quote.lowestPrice)) {
                bandLine(QColor(0, 85, 0), bottom);
                painter->setPen(QColor(0, 85, 255));
                painter->drawText(buyLabel.translated(0, -rowHeight), Qt::AlignBottom | Qt::AlignLeft, tr("最低价"));
            }
        } else if (lower) {
            if (samePrice(price, quote.askPrice1)) {
                painter->drawText(volumePart, Qt::AlignCenter, QString::number(quote.askVolume1));
            } else if (samePrice(price, quote.bidPrice1)) {
                painter->drawText(volumePart, Qt::AlignCenter, QString::number(quote.bidVolume1));
            } else if (samePrice(price, quote.highestPrice)) {
                bandLine(QColor(255, 0, 0), top);
                painter->setPen(QColor(255, 0, 0));
                painter->drawText(buyLabel, Qt::AlignRight | Qt::AlignVCenter, tr("最高价"));
            } else if (samePrice(price, quote.lowestPrice)) {
                bandLine(QColor(85, 170, 0), bottom);
                painter->setPen(QColor(85, 170, 0));
                painter->drawText(buyLabel, Qt::AlignBottom | Qt::AlignLeft, tr("最低价"));
            }
        }
    }
}

// Negative priceDecimals selects six significant digits, which hides the rounding tail of a float:
// 5000.2 stays 5000.2, while 123456.7 becomes 123457.
QString ClickPriceOrderListMainView::priceText(double price) const
{
    return priceDecimals < 0 ? QString::number(price, 'g', 6) : formatPriceText(price, priceDecimals, true);
}

void ClickPriceOrderListMainView::paintWorkingVolume(QPainter *painter, const CilckPriceOrderModel &row,
                                                     LOCTradeDirectionType side, const QRect &cell)
{
    // The key has to be built as in setAccountOrders, with the price turned into units, or the
    // order is not found.
    const auto order = workingOrderMap.constFind({row.instrumentId, side, WorkingOrderKey::unitsOf(row.price)});
    if (order == workingOrderMap.constEnd() || order->volumeRemaining < 1)
        return;
    painter->setPen(QColor(0, 85, 0));
    painter->drawText(cell, Qt::AlignCenter, QString::number(order->volumeRemaining));
}

// Zone 0 is buy, 1 the price alone and 3 sell; 4, set by mouseLeft, draws nothing. The buy and
// sell outlines take in the price column, so the price a click would use is framed too.
void ClickPriceOrderListMainView::paintHover(QPainter *painter, int top, int bottom)
{
    const int w = area.right();
    const int step = w / 6;
    const QColor outline(255, 0, 0);
    auto box = [&](const QRect &rect, const QColor &fill, const QString &text) {
        painter->fillRect(rect, fill);
        painter->setPen(QColor(255, 255, 255));
        painter->setFont(hoverFont);
        painter->drawText(rect, Qt::AlignCenter, text);
    };
    painter->setBrush(Qt::NoBrush);
    switch (hoverZone) {
    case 0:
        painter->setPen(outline);
        painter->drawRect(QRect(QPoint(rowsRect.left(), top), QPoint(5 * step, bottom)));
        box(QRect(QPoint(rowsRect.left() + 2, top + 2), QPoint(step - 2, bottom - 2)), QColor(255, 170, 127),
            tr("买%1").arg(orderVolume));
        break;
    case 1:
        painter->setPen(outline);
        painter->drawRect(QRect(QPoint(step, top), QPoint(5 * step, bottom)));
        break;
    case 3:
        painter->setPen(outline);
        painter->drawRect(QRect(QPoint(step, top), QPoint(w, bottom)));
        box(QRect(QPoint(5 * step + 2, top + 2), QPoint(w - 2, bottom - 2)), QColor(85, 170, 0),
            tr("卖%1").arg(orderVolume));
        break;
    default:
        break;
    }
}

// True for a press in the buy or sell strip even where no row lies under it; false over the prices
// and outside the area.
bool ClickPriceOrderListMainView::mousePressAt(int x, int y, MousePressBttonType button)
{
    const int w = area.right();
    const int step = w / 6;
    const bool inHeight = y >= area.top() && y <= area.bottom();
    const bool buyArea = inHeight && x >= area.left() && x <= step;
    const bool sellArea = inHeight && x >= 5 * step && x <= w;
    if (!buyArea && !sellArea)
        return false;
    if (rowsRect.contains(x, y) && rowHeight > 0) {
        // With rows 20 high and firstVisibleRow 30, a press 45 pixels below the top gives 45 / 20
        // + 30 = 32.
        const int index = (y - rowsRect.top()) / rowHeight + firstVisibleRow;
        if (index < m_instrumentModelDataList.size()) {
            // A copy, so that setting the clicked side leaves the ladder's own row unchanged.
            CilckPriceOrderModel row = m_instrumentModelDataList.at(index);
            row.direction = buyArea ? LOCTradeDirectionType_Buy : LOCTradeDirectionType_Sell;
            emit buyOpenOrSellOpenClicked(row, button);
        }
    }
    return true;
}

bool ClickPriceOrderListMainView::mouseMoveAt(int x, int y)
{
    // Set ahead of the early return, so that moving off the rows clears it; while it is true,
    // followMarket does not move the view.
    pointerOnRows = rowsRect.contains(x, y);
    if (!area.contains(x, y) || !rowsRect.contains(x, y) || rowHeight <= 0)
        return true;
    const int step = area.right() / 6;
    const int r = (y - rowsRect.top()) / rowHeight;
    // For an area from 0 to 600, 0-99 is buy, 100-499 price and 500-599 sell. At 600 no test
    // matches and the zone stays as it was.
    if (x >= step && x <= 5 * step - 1)
        hoverZone = 1;
    else if (x >= area.left() && x <= area.left() + step - 1)
        hoverZone = 0;
    else if (x >= 5 * step && x <= 6 * step - 1)
        hoverZone = 3;
    const int d = r + firstVisibleRow;
    // A new zone within the same row is shown by the timer's next repaint.
    if (d == hoverRow)
        return true;
    hoverRow = d < m_instrumentModelDataList.size() ? d : -1;
    hostWidget->update(rowsRect);
    return true;
}

// hoverRow keeps its value, but zone 4 has no drawing. With the pointer gone, followMarket may
// move the view again at its next tick if followsMarket is still set.
void ClickPriceOrderListMainView::mouseLeft(QEvent *)
{
    hoverZone = 4;
    pointerOnRows = false;
}

void ClickPriceOrderListMainView::wheelAt(int degrees)
{
    // Three rows for each full 15 degrees, towards the first row when positive: from row 30, 15
    // degrees lead to 27 and -30 to 36. Integer division drops anything under 15.
    int first = firstVisibleRow - (degrees / 15) * 3;
    first = std::max(first, 0);
    // The inner max keeps the limit at 0 when the rows do not fill the view.
    first = std::min(first, std::max(0, int(m_instrumentModelDataList.size()) - visibleRowCount));
    if (first == firstVisibleRow)
        return;
    firstVisibleRow = first;
    // The trader looks elsewhere: the rows stay there.
    followsMarket = false;
    calculateRowDisplayData();
    hostWidget->update(rowsRect);
}

void ClickPriceOrderListMainView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != repaintTimerId)
        return;
    followMarket();
    hostWidget->update(rowsRect);
}

// Runs at each timer tick and brings the last price back to the middle, unless the trader has
// scrolled away or holds the pointer over the rows.
void ClickPriceOrderListMainView::followMarket()
{
    const int count = m_instrumentModelDataList.size();
    if (count < 2 || m_instrumentModelDataList.first().instrumentId.isEmpty())
        return;
    const InstrumentQuoteModel quote = quoteSnapshot(m_instrumentModelDataList.first().instrumentId);
    // The negated range also turns away NaN, which fails both comparisons.
    if (quote.instrumentID.isEmpty() || !(quote.lastPrice >= 0.0001f && quote.lastPrice < 100000000.0f))
        return;
    // The rows stand one tick apart, the highest price first.
    const double top = m_instrumentModelDataList.at(0).price;
    const double tick = top - m_instrumentModelDataList.at(1).price;
    if (!(tick > 0))
        return;
    // With 5010 in the first row and a tick of 1, a last price of 5003 gives row 7; rounding takes
    // up float error. A price a tick or more above the first row gives a negative row, which
    // inRows rejects.
    const int row = int(std::lround((top - quote.lastPrice) / tick));
    const bool inRows = row >= 0 && row < count;
    const bool inView = inRows && row >= firstVisibleRow && row < firstVisibleRow + visibleRowCount;
    // The middle third of the rows in view: the market stays there, so the
    // trader sees as many prices above it as below.
    const int third = visibleRowCount / 3;
    // With firstVisibleRow 40 and 30 rows in view, rows 50 to 59 need no move. Following is
    // switched on again here, so it resumes once the trader scrolls the market back to the middle.
    if (inRows && row >= firstVisibleRow + third && row < firstVisibleRow + visibleRowCount - third) {
        followsMarket = true;
        showMarketDirection(0);
        return;
    }
    if (!followsMarket || pointerOnRows) {
        // 1 means the market lies above the view, -1 below it and 0 within it; a price beyond the
        // ladder's ends counts as above or below too.
        showMarketDirection(inView ? 0 : row < firstVisibleRow ? 1 : -1);
        return;
    }
    showMarketDirection(0);
    // Rows too near either end of the ladder to centre it: new rows.
    const int first = row - halfVisibleRows();
    // With 100 rows, 20 in view and a half of 10, row 95 would need rows 85 to 104, so others are
    // asked for, again at each tick while this lasts.
    if (inRows && first >= 0 && first + visibleRowCount <= count)
        centreOn(row);
    else
        emit rowsNeeded();
}

void ClickPriceOrderListMainView::centreOn(int row)
{
    // Only the lower limit is kept here; calculateRowDisplayData applies the upper one.
    firstVisibleRow = std::max(0, row - halfVisibleRows());
    calculateRowDisplayData();
    hostWidget->update(rowsRect);
}

// Called at many ticks with an unchanged value, so it signals changes only.
void ClickPriceOrderListMainView::showMarketDirection(int direction)
{
    if (direction == shownMarketDirection)
        return;
    shownMarketDirection = direction;
    emit marketOutOfView(direction);
}

int ClickPriceOrderListMainView::halfVisibleRows() const
{
    if (rowHeight <= 0)
        return 0;
    // Adding 0.99 counts a part row as whole in nearly all cases: 410 pixels at 20 a row give
    // 21.49, cut to 21 and halved to 10. A single row gives 0, which jumpToPrice takes as no room
    // to scroll.
    return int(double(rowsRect.height()) / rowHeight + 0.99) / 2;
}

// The two market-order texts are passed on as a signal; the texts for last price, best bid and
// best ask scroll to that price, and others are ignored.
void ClickPriceOrderListMainView::jumpToPrice(const QString &text)
{
    if (text == QStringLiteral("市买") || text == QStringLiteral("市卖")) {
        emit buyOpenOrSellOpenButtonClicked(text);
        return;
    }
    if (text != QStringLiteral("最新") && text != QStringLiteral("买一") && text != QStringLiteral("卖一"))
        return;
    // Without rows there is nothing to scroll to.
    if (m_instrumentModelDataList.isEmpty() || m_instrumentModelDataList.first().instrumentId.isEmpty())
        return;
    const InstrumentQuoteModel quote = quoteSnapshot(m_instrumentModelDataList.first().instrumentId);
    if (quote.instrumentID.isEmpty())
        return;
    const float price = text == QStringLiteral("最新") ? quote.lastPrice
                        : text == QStringLiteral("买一") ? quote.bidPrice1
                                                         : quote.askPrice1;
    const auto found = priceRowMap.constFind(price);
    if (found == priceRowMap.constEnd()) {
        LOG(ERROR) << QStringLiteral("未能找到与卖一、买一和最新对应的行");
        // The market has gone beyond the rows: new ones around it.
        emit rowsNeeded();
        return;
    }
    if (halfVisibleRows() == 0)
        return;
    // An explicit jump resumes following even after the wheel had stopped it.
    followsMarket = true;
    showMarketDirection(0);
    centreOn(found.value());
}

void ClickPriceOrderListMainView::setAccountOrders(const QList<AccountOrderHolder *> &holders)
{
    accountOrders = holders;
    workingOrderMap.clear();
    for (const AccountOrderHolder *holder : holders) {
        for (const LOCOrderModel &order : holder->orders) {
            if (order.status != LOCTradeOrderStatusType('0') && order.status != LOCTradeOrderStatusType('1'))
                continue;
            const WorkingOrderKey key{order.instrumentId, order.direction, WorkingOrderKey::unitsOf(order.limitPrice)};
            auto stored = workingOrderMap.find(key);
            // Orders of all holders with the same instrument, side and price share one entry:
            // remaining volumes of 3 and 5 show as 8. The sum is kept in the map's copy, so the
            // holders' orders stay unchanged and their later changes need another call.
            if (stored == workingOrderMap.end())
                workingOrderMap.insert(key, order);
            else
                stored->volumeRemaining += order.volumeRemaining;
        }
    }
}

// Rebuilt from nothing at each call, so an instrument no holder lists any more loses its mark.
void ClickPriceOrderListMainView::setAccountPositions(const QList<AccountPositionHolder *> &holders)
{
    positionDirections.clear();
    for (const AccountPositionHolder *holder : holders) {
        for (const LOCInvestorPositionModel &position : holder->positions)
            positionDirections.insert(position.instrumentId, position.direction);
    }
}

bool ClickPriceOrderListMainView::hasPosition(const QString &instrumentId) const
{
    bool found = false;
    const InstrumentModel instrument = findInstrument(instrumentId, &found);
    // An instrument that is not known gets no mark, whatever the positions say.
    if (!found)
        return false;
    switch (instrument.category) {
    case InstrumentModel::Option:
    case InstrumentModel::OtherProductClass:
        return false;
    // A combination counts as held only when both legs are, each in either direction; one leg
    // alone is not enough.
    case InstrumentModel::Combination: {
        const auto legs = splitCombinationLegs(instrumentId);
        const auto holds = [this](const QString &leg) {
            const auto directions = positionDirections.values(leg);
            return directions.contains(LOCTradeDirectionType_Buy) || directions.contains(LOCTradeDirectionType_Sell);
        };
        return holds(legs.first) && holds(legs.second);
    }
    default:
        // For the remaining categories one recorded position is enough, whatever its direction.
        return positionDirections.contains(instrumentId);
    }
}
