#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"

#include <QString>

// The position a roll-over dialog opens on: account key, instrument,
// direction and hedge flag. An account key of "X" preselects nothing.
class PositionKey
{
public:
    static QString noAccount() { return QStringLiteral("X"); }

    QString accountId = noAccount();
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
};
