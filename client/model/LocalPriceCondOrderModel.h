#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LocalCondOrderState.h"

#include <QMetaType>
#include <QString>
#include <QUuid>

// One price-conditional order, also an automatic or position stop order.
// Mirrors a row of table LocalPriceCond except for the fields marked as not
// stored.
//
// orderPriceType holds the order price kind as a character code: '0' own-side
// best price, '1' counter price plus priceTick ticks, '2' market, '3' last,
// '4' over-price, any other the stored orderPrice.
class LocalPriceCondOrderModel
{
public:
    // Marks basePriceCond, maxPrice and moveStopLossPrice as not set.
    static constexpr double unsetPrice = -1e9;
    // Whether such a price is set (stored values need not be exactly -1e9).
    static constexpr bool isSet(double price) { return price > unsetPrice / 2; }

    qint32 id = 0;
    QString orderId;
    LocalCondOrderState condOrderState = LocalCondOrderState_Normal;
    // Trade id of the account.
    QString accountId;
    QString accountName;
    // 0 valid for the day, otherwise until cancelled.
    qint32 validType = 0;
    // yyyymmdd of creation.
    qint32 tradingDay = 0;
    // 1 active, 0 deleted.
    qint32 isValid = 1;
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType(0);
    LOCTradeOffsetType offset = LOCTradeOffsetType(0);
    LOCTradeHedgeType hedgeType = LOCTradeHedgeType(0);
    qint32 orderCount = 0;
    qint32 orderPriceType = '1';
    // Price of the custom price kind.
    double orderPrice = 0.0;
    // "yyyyMMdd hh:mm:ss"
    QString creationTime;
    // Quote price compared: 0 last, 1 bid 1, any other ask 1.
    qint32 condOrderPriceType = 0;
    // Consecutive quotes that must meet the condition.
    qint32 sumCond = 0;
    // Not stored: consecutive quotes that met the condition so far.
    qint32 hitCount = 0;
    // 0 ">=", any other "<=".
    qint32 compareCond = 0;
    // Trigger price.
    double basePriceCond = unsetPrice;
    // 0 ordinary, 1 automatic stop order, 2 stop order set on a position; for
    // 1 and 2 a condOrderPriceType of 0 is the loss side, any other the profit
    // side.
    qint32 isStopLossProfit = 0;
    // Most favourable price seen by a moving stop.
    double maxPrice = unsetPrice;
    // Moving-stop distance; unset means no moving stop.
    double moveStopLossPrice = unsetPrice;
    // Links the loss and profit orders of one stop pair.
    QUuid stopLossProfitOrderId;
    // Ticks added to the counter price.
    qint32 priceTick = 0;
    // Not stored: cancel working orders of the same direction before placing.
    bool needCancelOrder = false;
    // Order reference and trading day (yyyymmdd) of a firing request whose
    // outcome is not settled yet; 0 when none is on its way.
    qint32 firingRef = 0;
    qint32 firingDay = 0;
};

Q_DECLARE_METATYPE(LocalPriceCondOrderModel)
