#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"

// A query of a day's or month's settlement statement.
class LOCTradeCommandReqQryDayOrMonthSettlementInfo : public LOCTradeCommandBase
{
public:
    LOCTradeCommandReqQryDayOrMonthSettlementInfo()
    {
        commandType = LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo;
    }

    // A day "yyyyMMdd" or a month "yyyyMM".
    QString tradingDay;
};
