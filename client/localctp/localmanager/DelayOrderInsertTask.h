#pragma once

#include "model/AccountModel.h"

#include <QString>

// An order insert waiting in TradeOrderInsertTimer.
struct DelayOrderInsertTask
{
    // Decimal text of the account's id.
    QString accountId;
    // For the log texts.
    QString accountName;
    QString instrumentId;
    // LOCTradeDirectionType
    int direction = 0;
    // LOCTradeOffsetType
    int offset = 0;
    double price = 0;
    int volume = 0;
    // The order reference the caller made when it queued the order.
    int customNo = 0;
    // LOCTradeOrderPriceType
    int priceType = 0;
    // LOCTradeHedgeType
    int hedge = 0;
    // 1 fixed delay, 2 random delay within delayValue; anything else: the
    // next tick.
    int delayType = 0;
    // Seconds.
    int delayValue = 0;
    AccountModel account;
    // Ticks left.
    int countdown = 0;
};
