/*
 * Carries a position query, code 11, together with an instrument id; the base template ties it to
 * the answer class that has code 12.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandQueryBase.h"
#include "localctp/localunit/LOCTradeCommandRspQryInvestorPosition.h"

// The unit's own position query.
class LOCTradeCommandReqQryInvestorPosition : public LOCTradeCommandQueryBase<LOCTradeCommandRspQryInvestorPosition>
{
public:
    LOCTradeCommandReqQryInvestorPosition() { commandType = LOCTradeCommandType_ReqQryInvestorPosition; }

    QString instrumentId;
};
