#pragma once

#include "localctp/localunit/LOCTradeCommandUnitBase.h"

// Outcome of LOCTradeProcessManager::stopTrading, handed to its callback; never queued.
class LOCTradeCommandStopUnit : public LOCTradeCommandUnitBase
{
public:
    LOCTradeCommandStopUnit() : LOCTradeCommandUnitBase(LOCTradeCommandType_StopUnit) {}
};
