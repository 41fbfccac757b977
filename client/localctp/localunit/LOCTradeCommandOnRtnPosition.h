#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCPositionModelChangeType.h"

// A position the account's book changed (the adapter applied a fill to it).
class LOCTradeCommandOnRtnPosition : public LOCTradeCommandBase
{
public:
    LOCTradeCommandOnRtnPosition() { commandType = LOCTradeCommandType_OnRtnPosition; }

    LOCInvestorPositionModel position;
    LOCPositionModelChangeType changeType = LOCPositionModelChangeType_Update;
};
