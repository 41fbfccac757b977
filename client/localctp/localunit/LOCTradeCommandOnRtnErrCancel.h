#pragma once

#include "localctp/localunit/LOCTradeCommandRtnErrBase.h"

// A cancel rejected by the broker or the exchange.
class LOCTradeCommandOnRtnErrCancel : public LOCTradeCommandRtnErrBase
{
public:
    LOCTradeCommandOnRtnErrCancel() : LOCTradeCommandRtnErrBase(LOCTradeCommandType_OnRtnErrCancel) {}
};
