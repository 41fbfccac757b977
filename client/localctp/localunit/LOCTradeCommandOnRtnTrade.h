/*
 * Carries one fill, told from the other commands on the queue by its type code.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/LOCTradeModel.h"

// A fill.
class LOCTradeCommandOnRtnTrade : public LOCTradeCommandBase
{
public:
    LOCTradeCommandOnRtnTrade() { commandType = LOCTradeCommandType_OnRtnTrade; }

    LOCTradeModel trade;
};
