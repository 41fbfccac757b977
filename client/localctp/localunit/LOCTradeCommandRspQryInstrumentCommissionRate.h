/*
 * Brings a commission rate back to the unit as a command, beside the inherited error fields; code
 * 16 here answers a request with code 15.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandRspBase.h"
#include "model/LOCInstrumentCommissionRateModel.h"

// The broker's answer to a commission-rate query.
class LOCTradeCommandRspQryInstrumentCommissionRate : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQryInstrumentCommissionRate()
    {
        commandType = LOCTradeCommandType_RspQryInstrumentCommissionRate;
    }

    LOCInstrumentCommissionRateModel commissionRate;
};
