#pragma once

#include "localctp/localunit/LOCTradeCommandQueryBase.h"
#include "localctp/localunit/LOCTradeCommandRspSettlementInfoConfirm.h"

// The user's confirmation of the settlement statement; completes with the answer.
class LOCTradeCommandReqSettlementInfoConfirm : public LOCTradeCommandQueryBase<LOCTradeCommandRspSettlementInfoConfirm>
{
public:
    LOCTradeCommandReqSettlementInfoConfirm() { commandType = LOCTradeCommandType_ReqSettlementInfoConfirm; }
};
