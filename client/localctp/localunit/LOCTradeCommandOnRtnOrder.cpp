/*
 * Replaces the base's Exit code with that of an order return.
 */
#include "localctp/localunit/LOCTradeCommandOnRtnOrder.h"

LOCTradeCommandOnRtnOrder::LOCTradeCommandOnRtnOrder()
{
    commandType = LOCTradeCommandType_OnRtnOrder;
}
