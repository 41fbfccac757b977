#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"

// A cancel the user asked for.
class LOCTradeCommandReqOrderAction : public LOCTradeCommandBase
{
public:
    LOCTradeCommandReqOrderAction() { commandType = LOCTradeCommandType_ReqOrderAction; }

    // "SessionID|FrontID|OrderRef" of the order to cancel.
    QString orderKey;
    QString instrumentId;
};
