/*
 * Stores the type passed by the start or stop outcome derived from it.
 */
#include "localctp/localunit/LOCTradeCommandUnitBase.h"

LOCTradeCommandUnitBase::LOCTradeCommandUnitBase(int type)
{
    commandType = type;
}
