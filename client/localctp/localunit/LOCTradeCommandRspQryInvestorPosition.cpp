/*
 * Stamps a position answer with code 12, its request having 11.
 */
#include "localctp/localunit/LOCTradeCommandRspQryInvestorPosition.h"

LOCTradeCommandRspQryInvestorPosition::LOCTradeCommandRspQryInvestorPosition()
{
    commandType = LOCTradeCommandType_RspQryInvestorPosition;
}
