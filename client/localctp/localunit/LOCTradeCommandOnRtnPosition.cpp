/*
 * Replaces the base's Exit code with that of a position change.
 */
#include "localctp/localunit/LOCTradeCommandOnRtnPosition.h"

LOCTradeCommandOnRtnPosition::LOCTradeCommandOnRtnPosition()
{
    commandType = LOCTradeCommandType_OnRtnPosition;
}
