#pragma once

#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/OrderInputAccount.h"
#include "model/StrategyModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTime>

// The texts and state colours of the rows of the conditional-order list, as
// plain functions of the records, apart from the tables that show them. The
// colours are dark enough to read on the list's white and grey rows
// (SelectionColours).
class CondOrderRowText
{
public:
    static QColor runningColour();
    static QColor pausedColour();
    static QColor triggeredColour();
    static QColor stoppedColour();
    static QColor notStartedColour();
    // A state the engine reports later ("已触发", "已过期") reads in red, so a
    // triggered row it reported stands out from one written triggered.
    static QColor reportedStateColour();

    // The state of a price conditional order; an unknown state has no text
    // and leaves the colour as it is.
    static QString priceState(LocalCondOrderState state, QColor *colour);
    // The state of a time conditional order: normal, triggered or paused (an
    // order the engine paused after refusals); no text for another.
    static QString timeState(LocalCondOrderState state, QColor *colour);
    // "<instrument> <price kind> 连续<n>笔 >=|<= <trigger>"; a moving stop
    // shows the nearer of its moved price and the base.
    static QString priceCondition(const LocalPriceCondOrderModel &order);
    // The order price rule of a price or time conditional order; the offset
    // ticks are shown only withTicks.
    template <class Model>
    static QString orderPrice(const Model &order, bool withTicks, int ticks)
    {
        return orderPriceRule(order.instrumentId, order.orderPriceType, order.orderPrice, withTicks, ticks);
    }
    // "<account> 买|卖 开仓|平今|平昨|平仓 <n>手" of a price or time conditional order.
    template <class Model>
    static QString orderSide(const Model &order)
    {
        return sideText(order.accountName, order.direction, order.offset, order.orderCount);
    }
    // Manual, or the automatic or position stop-loss or take-profit it came from.
    static QString priceOrderType(const LocalPriceCondOrderModel &order);
    static QString validity(qint32 validType);
    // A roll-over's average price or slippage; "--" while none is known.
    static QString average(double value);
    static QString rollOverState(qint32 state, QColor *colour);
    static QString strategyStatus(qint32 status, QColor *colour);
    // The run-log cell of an algorithmic order shows its last line; its
    // tooltip shows that line whole, after the reason the order stopped for
    // once it stopped with one (later lines, its orders' fills, push the
    // reason out of the cell).
    static QString strategyLogLine(const StrategyModel &model);
    static QString strategyLogTip(const StrategyModel &model);
    static QString time(const QTime &time);
    // The accounts an order goes to, each with the ratio it takes, as the
    // dialogs' header names them: "880001(1)、880002(2)、660001(0.5)".
    static QString accounts(const QList<OrderInputAccount> &accounts);

private:
    static QString orderPriceRule(const QString &instrumentId, qint32 orderPriceType, double orderPrice,
                                  bool withTicks, int ticks);
    static QString sideText(const QString &accountName, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                            qint32 orderCount);
};
