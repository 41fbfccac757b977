/*
 * Stamps a settlement-statement answer with code 14 as it is constructed.
 */
#include "localctp/localunit/LOCTradeCommandRspQrySettlementInfo.h"

LOCTradeCommandRspQrySettlementInfo::LOCTradeCommandRspQrySettlementInfo()
{
    commandType = LOCTradeCommandType_RspQrySettlementInfo;
}
