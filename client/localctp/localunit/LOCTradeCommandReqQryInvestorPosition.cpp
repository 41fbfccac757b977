/*
 * Stamps a position query with code 11 as it is constructed.
 */
#include "localctp/localunit/LOCTradeCommandReqQryInvestorPosition.h"

LOCTradeCommandReqQryInvestorPosition::LOCTradeCommandReqQryInvestorPosition()
{
    commandType = LOCTradeCommandType_ReqQryInvestorPosition;
}
