/*
 * Stores the type a derived class passes, so rejected orders and cancels stay distinguishable.
 */
#include "localctp/localunit/LOCTradeCommandRtnErrBase.h"

LOCTradeCommandRtnErrBase::LOCTradeCommandRtnErrBase(int type)
{
    commandType = type;
}
