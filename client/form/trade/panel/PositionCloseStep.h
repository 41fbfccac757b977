#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"

#include <QString>

// One step of closing a row: a refusal (a level-3 line for the log view) or
// an order to send (with the level-1 line that goes with it).
struct PositionCloseStep {
    enum Kind { Refusal, Order };
    Kind kind = Refusal;
    QString text;
    QString tradeId;
    QString accountName;
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Sell;
    LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
    double price = 0.0;
    int volume = 0;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
    // Index of the account item in the row: the custom number's sequence.
    int sequence = 0;
    // The custom number's flag: set for a close-today order.
    bool closeToday = false;
};
