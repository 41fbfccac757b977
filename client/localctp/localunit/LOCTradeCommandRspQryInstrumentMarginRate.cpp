/*
 * Stamps a margin-rate answer with code 10, its request having 9.
 */
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentMarginRate.h"

LOCTradeCommandRspQryInstrumentMarginRate::LOCTradeCommandRspQryInstrumentMarginRate()
{
    commandType = LOCTradeCommandType_RspQryInstrumentMarginRate;
}
