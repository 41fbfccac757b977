#pragma once

#include "localctp/localunit/LOCTradeCommandRspBase.h"
#include "model/LOCOrderModel.h"

#include <QList>

// The broker's answer to an order query of the running unit: every order of
// its day.
class LOCTradeCommandRspQryOrder : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQryOrder() { commandType = LOCTradeCommandType_RspQryOrder; }

    QList<LOCOrderModel> orders;
};
