/*
 * Stamps a margin-rate query with code 9 as it is constructed.
 */
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"

LOCTradeCommandReqQryInstrumentMarginRate::LOCTradeCommandReqQryInstrumentMarginRate()
{
    commandType = LOCTradeCommandType_ReqQryInstrumentMarginRate;
}
