/*
 * Stamps a commission-rate answer with code 16, one above its request's code.
 */
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentCommissionRate.h"

LOCTradeCommandRspQryInstrumentCommissionRate::LOCTradeCommandRspQryInstrumentCommissionRate()
{
    commandType = LOCTradeCommandType_RspQryInstrumentCommissionRate;
}
