/*
 * Hands code 1 to the shared base, which stores it.
 */
#include "localctp/localunit/LOCTradeCommandStartUnit.h"

LOCTradeCommandStartUnit::LOCTradeCommandStartUnit()
    : LOCTradeCommandUnitBase(LOCTradeCommandType_StartUnit)
{
}
