#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"

#include <QChar>
#include <QString>

// Which fill a fill record stands for: the same fill whenever exchange, trade
// id and direction agree (brokers number fills per exchange and side), so a
// fill reported live and again in the list of a later login counts once. The
// exchange is the broker's own id: the client's exchange code folds GFEX and
// every overseas exchange into DCE's, where equal trade ids are other fills.
class FillIdentity
{
public:
    static QString of(const QString &exchangeId, const QString &tradeId, LOCTradeDirectionType direction)
    {
        return exchangeId.trimmed() + QLatin1Char('|') + tradeId.trimmed() + QLatin1Char('|')
            + QChar(char(direction));
    }

    static QString of(const LOCTradeModel &fill) { return of(fill.exchangeId, fill.tradeIdOfFill, fill.direction); }

    // The same, told apart from the fills of other trading days, whose trade
    // ids start again: what outlives a trading day (an engine's record of the
    // fills it answered or counted) keys fills by this.
    static QString onItsDay(const LOCTradeModel &fill)
    {
        return fill.tradingDay.trimmed() + QLatin1Char('|') + of(fill);
    }
};
