#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"

#include <QString>

// The broker's trading day moved on while the account stays logged in; or,
// prompted, the market-data side's day did, which only prompts the unit to
// ask the broker.
class LOCTradeCommandOnTradingDay : public LOCTradeCommandBase
{
public:
    LOCTradeCommandOnTradingDay() { commandType = LOCTradeCommandType_OnTradingDay; }

    // yyyyMMdd
    QString tradingDay;
    bool prompted = false;
};
