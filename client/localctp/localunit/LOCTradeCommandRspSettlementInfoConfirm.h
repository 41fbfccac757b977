/*
 * Brings the outcome of a settlement confirmation back as a command with code 6, adding the
 * confirmation record to the inherited error fields.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandRspBase.h"
#include "model/LOCSettlementInfoConfirm.h"

// The broker's answer to a settlement confirmation.
class LOCTradeCommandRspSettlementInfoConfirm : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspSettlementInfoConfirm() { commandType = LOCTradeCommandType_RspSettlementInfoConfirm; }

    LOCSettlementInfoConfirm settlementInfoConfirm;
};
