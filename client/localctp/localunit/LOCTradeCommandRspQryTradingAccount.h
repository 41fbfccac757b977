#pragma once

#include "localctp/localunit/LOCTradeCommandRspBase.h"
#include "model/LOCTradingAccountModel.h"

// The broker's answer to a funds query.
class LOCTradeCommandRspQryTradingAccount : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQryTradingAccount() { commandType = LOCTradeCommandType_RspQryTradingAccount; }

    LOCTradingAccountModel tradingAccount;
};
