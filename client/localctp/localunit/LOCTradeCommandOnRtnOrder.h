/*
 * Carries an order and the kind of change it went through, which stays an update unless the maker
 * sets another.
 */
#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/LOCOrderModel.h"
#include "model/LOCOrderModelChangeType.h"

// An order return of the broker.
class LOCTradeCommandOnRtnOrder : public LOCTradeCommandBase
{
public:
    LOCTradeCommandOnRtnOrder() { commandType = LOCTradeCommandType_OnRtnOrder; }

    LOCOrderModel order;
    LOCOrderModelChangeType changeType = LOCOrderModelChangeType_Update;
};
