#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"

#include <QString>

// One step of closing a row: a refusal (a level-3 line for the log view) or
// an order to send (with the level-1 line that goes with it). A refusal
// names what it holds back where it knows: the row's instrument, and the
// account and its lots when it is the account's own.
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
    // A refusal that leaves lots open which no close is working on (the
    // price, the account's state); not one that names lots a working close
    // still holds. Without tradeId it holds back every account of the row.
    bool leavesOpen = false;
};
