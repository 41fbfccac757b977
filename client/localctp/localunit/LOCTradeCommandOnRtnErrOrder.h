#pragma once

#include "localctp/localunit/LOCTradeCommandRtnErrBase.h"

// An order rejected by the broker or the exchange.
class LOCTradeCommandOnRtnErrOrder : public LOCTradeCommandRtnErrBase
{
public:
    LOCTradeCommandOnRtnErrOrder() : LOCTradeCommandRtnErrBase(LOCTradeCommandType_OnRtnErrOrder) {}
};
