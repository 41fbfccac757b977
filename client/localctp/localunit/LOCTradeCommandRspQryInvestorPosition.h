#pragma once

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTradeCommandRspBase.h"

// The broker's answer to a position query, as the account's book took it.
class LOCTradeCommandRspQryInvestorPosition : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQryInvestorPosition() { commandType = LOCTradeCommandType_RspQryInvestorPosition; }

    LOCAccountBook::MergedPositions positions;
};
