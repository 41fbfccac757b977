#pragma once

#include "localctp/localunit/LOCTradeCommandQueryBase.h"
#include "localctp/localunit/LOCTradeCommandRspQryOrder.h"

// The unit's own order query: the broker's word on orders the book may keep
// as working when the broker no longer knows them.
class LOCTradeCommandReqQryOrder : public LOCTradeCommandQueryBase<LOCTradeCommandRspQryOrder>
{
public:
    LOCTradeCommandReqQryOrder() { commandType = LOCTradeCommandType_ReqQryOrder; }
};
