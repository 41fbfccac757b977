#pragma once

#include "model/LOCTradeDirectionType.h"

#include <QString>

// One row of the combination-position panel: the contracts of one account
// that pair into one side of a combination instrument.
struct CombinationPositionRow {
    qint64 accountId = 0;
    QString accountName;
    QString combinationId;
    // '0' buy side (leg 1 long, leg 2 short), '1' sell side.
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    int volume = 0;
    // Leg 1's average open price minus leg 2's.
    double entryPrice = 0.0;
    double profit = 0.0;
    double margin = 0.0;
};
