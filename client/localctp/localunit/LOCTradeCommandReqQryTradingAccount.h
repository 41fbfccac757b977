/*
 * Asks for the account's funds by its type code alone, as the command adds no field to its base.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandQueryBase.h"
#include "localctp/localunit/LOCTradeCommandRspQryTradingAccount.h"

// The unit's own funds query.
class LOCTradeCommandReqQryTradingAccount : public LOCTradeCommandQueryBase<LOCTradeCommandRspQryTradingAccount>
{
public:
    LOCTradeCommandReqQryTradingAccount() { commandType = LOCTradeCommandType_ReqQryTradingAccount; }
};
