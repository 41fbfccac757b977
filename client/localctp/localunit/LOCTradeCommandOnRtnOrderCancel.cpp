/*
 * Replaces the base's Exit code with that of a cancelled order.
 */
#include "localctp/localunit/LOCTradeCommandOnRtnOrderCancel.h"

LOCTradeCommandOnRtnOrderCancel::LOCTradeCommandOnRtnOrderCancel()
{
    commandType = LOCTradeCommandType_OnRtnOrderCancel;
}
