/*
 * Carries an instrument and a hedge type to the unit as a margin-rate query, with the answer's
 * type fixed by the template argument.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandQueryBase.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentMarginRate.h"
#include "model/LOCTradeHedgeType.h"

// A margin-rate query the user interface asked for.
class LOCTradeCommandReqQryInstrumentMarginRate : public LOCTradeCommandQueryBase<LOCTradeCommandRspQryInstrumentMarginRate>
{
public:
    LOCTradeCommandReqQryInstrumentMarginRate()
    {
        commandType = LOCTradeCommandType_ReqQryInstrumentMarginRate;
    }

    QString instrumentId;
    // Holds unless the requester sets another hedge, so a query is never sent with an
    // indeterminate value.
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
};
