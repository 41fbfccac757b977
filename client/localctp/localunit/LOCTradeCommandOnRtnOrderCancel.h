/*
 * Carries a cancelled order under a type code of its own, apart from other order returns.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/LOCOrderModel.h"

// An order that was cancelled.
class LOCTradeCommandOnRtnOrderCancel : public LOCTradeCommandBase
{
public:
    LOCTradeCommandOnRtnOrderCancel() { commandType = LOCTradeCommandType_OnRtnOrderCancel; }

    LOCOrderModel order;
};
