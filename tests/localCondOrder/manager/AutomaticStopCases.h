#pragma once

#include "model/LocalPriceCondOrderModel.h"

#include <QUuid>

// An automatic stop of account 1 (880001) selling rb2405, made on day: a
// stop-loss (<=) or a take-profit (>=).
inline LocalPriceCondOrderModel automaticStop(int id, bool takeProfit, double base, int lots, QUuid pair = QUuid(),
                                              LOCTradeOffsetType offset = LOCTradeOffsetType_Close, int day = 0)
{
    LocalPriceCondOrderModel order;
    order.id = id;
    order.isStopLossProfit = 1;
    order.accountId = "1";
    order.accountName = "880001";
    order.instrumentId = "rb2405";
    order.direction = LOCTradeDirectionType_Sell;
    order.offset = offset;
    order.compareCond = takeProfit ? 0 : 1;
    order.basePriceCond = base;
    order.orderCount = lots;
    order.stopLossProfitOrderId = pair;
    order.tradingDay = day;
    return order;
}
