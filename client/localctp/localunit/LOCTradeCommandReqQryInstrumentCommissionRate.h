/*
 * Carries one instrument's commission-rate request to the unit as a command, tied through the base
 * template to the type of its answer.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandQueryBase.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentCommissionRate.h"

// A commission-rate query the user interface asked for.
class LOCTradeCommandReqQryInstrumentCommissionRate : public LOCTradeCommandQueryBase<LOCTradeCommandRspQryInstrumentCommissionRate>
{
public:
    LOCTradeCommandReqQryInstrumentCommissionRate()
    {
        // A command left at the base's own type would read as Exit and end the unit's main loop.
        commandType = LOCTradeCommandType_ReqQryInstrumentCommissionRate;
    }

    QString instrumentId;
};
