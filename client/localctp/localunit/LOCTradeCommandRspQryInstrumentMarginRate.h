/*
 * Brings a margin rate back to the unit as a command, with the error id and message inherited from
 * the common answer base.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandRspBase.h"
#include "model/LOCInstrumentMarginRateModel.h"

// The broker's answer to a margin-rate query.
class LOCTradeCommandRspQryInstrumentMarginRate : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQryInstrumentMarginRate()
    {
        commandType = LOCTradeCommandType_RspQryInstrumentMarginRate;
    }

    LOCInstrumentMarginRateModel marginRate;
};
