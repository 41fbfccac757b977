/*
 * Marks the command as a commission rate query by its type code.
 */
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"

LOCTradeCommandReqQryInstrumentCommissionRate::LOCTradeCommandReqQryInstrumentCommissionRate()
{
    commandType = LOCTradeCommandType_ReqQryInstrumentCommissionRate;
}
