#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"

#include <QString>

// The common fields of a rejected order and a rejected cancel.
class LOCTradeCommandRtnErrBase : public LOCTradeCommandBase
{
protected:
    explicit LOCTradeCommandRtnErrBase(int type) { commandType = type; }

public:
    LOCOrderModel order;
    LOCRtnErrOrderType errType = LOCRtnErrOrderType_RtnOrder;
    int errorId = 0;
    QString errorMsg;
};
