#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"

#include <QString>

// The broker's trading day moved on while the account stays logged in.
class LOCTradeCommandOnTradingDay : public LOCTradeCommandBase
{
public:
    LOCTradeCommandOnTradingDay() { commandType = LOCTradeCommandType_OnTradingDay; }

    // yyyyMMdd
    QString tradingDay;
};
