#pragma once

#include "custom/orderview/CilckPriceOrderModel.h"
#include "custom/orderview/LadderColumn.h"
#include "custom/orderview/OrderViewBase.h"
#include "custom/orderview/WorkingOrderKey.h"
#include "form/trade/AccountOrderHolder.h"
#include "form/trade/AccountPositionHolder.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QMultiMap>

#include <functional>

// The scrolling rows of the price ladder: buy, price and sell columns, the
// price column coloured by the live best ask and bid, the working orders of
// the window's accounts in the side columns and a hover preview of the
// order. Live prices are read from the quote snapshots on every paint; a
// coarse 500 ms timer repaints so that they follow the market, and brings
// the rows back to the market when its last price has left the middle of
// them (followMarket). GUI thread.
class ClickPriceOrderListMainView : public OrderViewBase
{
    Q_OBJECT

public:
    explicit ClickPriceOrderListMainView(QWidget *host);
    ~ClickPriceOrderListMainView() override;

    // Fuzzy price equality: |a - b| x 100000 <= min(|a|, |b|).
    static bool samePrice(double a, double b);

    void setRowModels(const QList<CilckPriceOrderModel> &rows);
    void resizeView() override;
    void paintView(QPainter *painter) override;
    bool mousePressAt(int x, int y, MousePressBttonType button) override;
    bool mouseMoveAt(int x, int y) override;
    void wheelAt(int degrees) override;
    void mouseLeft(QEvent *event) override;
    void calculateRowDisplayData();
    // A row's price as the price column writes it.
    QString priceText(double price) const;
    void jumpToPrice(const QString &text);
    // The holders stay the window's; the view only reads them here.
    void setAccountOrders(const QList<AccountOrderHolder *> &holders);
    void setAccountPositions(const QList<AccountPositionHolder *> &holders);
    bool hasPosition(const QString &instrumentId) const;
    // At each tick of the repaint timer and when the ladder's height
    // changes: a last price that left the middle third of the rows in view
    // centres them on it again, and one too near the end of the rows or
    // beyond them asks for new rows (rowsNeeded). Never while the pointer is
    // over the rows, where the trader may be aiming a click at a price, nor
    // after the trader scrolled away; the strip's "最新" then shows where
    // the market went when it is out of view (marketOutOfView), and a click
    // on it brings the rows back.
    void followMarket();

    // Where the live quotes and the instrument table come from; the
    // process-wide managers unless a test puts in its own.
    std::function<InstrumentQuoteModel(const QString &id)> quoteSnapshot;
    std::function<InstrumentModel(const QString &id, bool *found)> findInstrument;

    QFont hoverFont;
    QFont rowFont;
    QColor gridColour;
    QColor priceCellOutlineColour{212, 213, 255};
    int rowHeight = 26;
    int orderVolume = 1;
    // The product's decimals, which the prices are written with ("479.10");
    // -1, unknown, writes six significant digits.
    int priceDecimals = -1;

    QList<CilckPriceOrderModel> m_instrumentModelDataList;
    QMap<float, int> priceRowMap;
    QMap<int, int> m_instrumentListViewMap;
    int firstVisibleRow = 0;
    QRect rowsRect;
    int visibleRowCount = 0;
    QList<LadderColumn> columns;
    QList<LadderColumn> visibleColumns;
    int hoverRow = -1;
    int hoverZone = 4;
    QList<AccountOrderHolder *> accountOrders;
    QMap<WorkingOrderKey, LOCOrderModel> workingOrderMap;
    QMultiMap<QString, LOCTradeDirectionType> positionDirections;
    // The rows follow the market: cleared when the trader scrolls, set again
    // by new rows, a jump to a price or the market back in view.
    bool followsMarket = true;
    bool pointerOnRows = false;

signals:
    void buyOpenOrSellOpenClicked(CilckPriceOrderModel model, MousePressBttonType type);
    void buyOpenOrSellOpenButtonClicked(QString text);
    // The last price lies beyond every row: the window gives rows around it.
    void rowsNeeded();
    // Where the last price lies while the rows hold still: 1 above the rows
    // in view, -1 below them, 0 in view again.
    void marketOutOfView(int direction);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void paintRowCells(QPainter *painter, const CilckPriceOrderModel &row, const InstrumentQuoteModel &quote,
                       int top, int bottom);
    void paintWorkingVolume(QPainter *painter, const CilckPriceOrderModel &row, LOCTradeDirectionType side,
                            const QRect &cell);
    void paintHover(QPainter *painter, int top, int bottom);
    int halfVisibleRows() const;
    void centreOn(int row);
    void showMarketDirection(int direction);

    int shownMarketDirection = 0;

    int repaintTimerId = 0;
};
