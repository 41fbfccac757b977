/*
 * Replaces the base's Exit code with that of a settlement statement query.
 */
#include "localctp/localunit/LOCTradeCommandReqQryDayOrMonthSettlementInfo.h"

LOCTradeCommandReqQryDayOrMonthSettlementInfo::LOCTradeCommandReqQryDayOrMonthSettlementInfo()
{
    commandType = LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo;
}
