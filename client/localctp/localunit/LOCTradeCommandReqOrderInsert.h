#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

// An order the user asked for.
class LOCTradeCommandReqOrderInsert : public LOCTradeCommandBase
{
public:
    LOCTradeCommandReqOrderInsert() { commandType = LOCTradeCommandType_ReqOrderInsert; }

    // May carry an exchange suffix after "."; the unit cuts it off.
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
    double price = 0.0;
    int volume = 0;
    // Sent as a 12-digit zero-padded decimal text.
    int orderRef = 0;
    LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType_LimitPrice;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
};
