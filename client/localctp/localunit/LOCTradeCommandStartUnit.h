#pragma once

#include "localctp/localunit/LOCTradeCommandUnitBase.h"

// Outcome of LOCTradeProcessManager::startTrading, handed to its callback; never queued.
class LOCTradeCommandStartUnit : public LOCTradeCommandUnitBase
{
public:
    LOCTradeCommandStartUnit() : LOCTradeCommandUnitBase(LOCTradeCommandType_StartUnit) {}
};
