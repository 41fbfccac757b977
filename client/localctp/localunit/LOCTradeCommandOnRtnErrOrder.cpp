/*
 * Builds the refused order by handing its type code to the base.
 */
#include "localctp/localunit/LOCTradeCommandOnRtnErrOrder.h"

LOCTradeCommandOnRtnErrOrder::LOCTradeCommandOnRtnErrOrder()
    : LOCTradeCommandRtnErrBase(LOCTradeCommandType_OnRtnErrOrder)
{
}
