#pragma once

#include "model/LOCTradeDirectionType.h"

#include <QMetaType>
#include <QString>

// One price row of the ladder, and the payload of the rows view's click
// signal (direction set to the clicked side).
class CilckPriceOrderModel
{
public:
    QString instrumentId;
    float price = 0.0f;
    // Filled only in the best-bid row.
    float bidPrice = 0.0f;
    int bidVolume = -1;
    // Filled only in the best-ask row.
    float askPrice = 0.0f;
    int askVolume = -1;
    // 0 last, 1 highest, 2 lowest, 3 best bid, 4 best ask, 5 plain row.
    int rowType = 5;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
};
Q_DECLARE_METATYPE(CilckPriceOrderModel)
