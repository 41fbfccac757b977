#pragma once

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTradeCommandRspBase.h"

// The broker's answer to an order query of the running unit, as the
// account's book took it: the orders it added or moved on, and those it
// ended as the list lacked them.
class LOCTradeCommandRspQryOrder : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQryOrder() { commandType = LOCTradeCommandType_RspQryOrder; }

    LOCAccountBook::MergedOrders orders;
};
