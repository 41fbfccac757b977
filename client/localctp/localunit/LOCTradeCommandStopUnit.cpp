/*
 * Hands code 2 to the shared base, which alone tells it from a start outcome.
 */
#include "localctp/localunit/LOCTradeCommandStopUnit.h"

LOCTradeCommandStopUnit::LOCTradeCommandStopUnit()
    : LOCTradeCommandUnitBase(LOCTradeCommandType_StopUnit)
{
}
