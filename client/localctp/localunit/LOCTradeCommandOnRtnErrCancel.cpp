/*
 * Builds the refused cancel by handing its type code to the base.
 */
#include "localctp/localunit/LOCTradeCommandOnRtnErrCancel.h"

LOCTradeCommandOnRtnErrCancel::LOCTradeCommandOnRtnErrCancel()
    : LOCTradeCommandRtnErrBase(LOCTradeCommandType_OnRtnErrCancel)
{
}
