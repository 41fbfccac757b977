/*
 * Replaces the base's Exit code with that of a fill.
 */
#include "localctp/localunit/LOCTradeCommandOnRtnTrade.h"

LOCTradeCommandOnRtnTrade::LOCTradeCommandOnRtnTrade()
{
    commandType = LOCTradeCommandType_OnRtnTrade;
}
