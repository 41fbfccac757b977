#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/PositionStrategyModel.h"

#include <QString>

// The texts with which the roll-over engine reports to the log and the log
// view.
class RollOverReport
{
public:
    // A roll-over started by the user (or on add), or by its start time.
    static QString startText(const PositionStrategyModel &model, bool timed);

    // An order sent; splitAccount names the account of the first kind's
    // order at SHFE and INE, and is empty for any other order.
    static QString orderText(int customNo, const QString &instrumentId, double price, LOCTradeDirectionType direction,
                             LOCTradeOffsetType offset, int volume, int chaseCount, const QString &splitAccount);

    // To the program log and the log view.
    static void error(const QString &text);
    static void info(const QString &text);
};
