#pragma once

#include "localctp/localunit/LOCTradeCommandRspBase.h"
#include "model/LOCInvestorPositionModel.h"

#include <QList>

// The broker's answer to a position query.
class LOCTradeCommandRspQryInvestorPosition : public LOCTradeCommandRspBase
{
public:
    LOCTradeCommandRspQryInvestorPosition() { commandType = LOCTradeCommandType_RspQryInvestorPosition; }

    QList<LOCInvestorPositionModel> positions;
};
