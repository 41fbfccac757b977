#pragma once

#include "localctp/localunit/LOCTradeCommandRspBase.h"
#include "model/LOCSettlementInfo.h"

// The broker's answer to a settlement-statement query.
class LOCTradeCommandRspQrySettlementInfo : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQrySettlementInfo() { commandType = LOCTradeCommandType_RspQrySettlementInfo; }

    LOCSettlementInfo settlementInfo;
};
