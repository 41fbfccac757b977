#pragma once

#include "model/LOCTradeModel.h"

#include <QChar>
#include <QString>

// Which fill a fill record stands for: the same fill whenever exchange, trade
// id and direction agree (brokers number fills per exchange and side), so a
// fill reported live and again in the list of a later login counts once.
class FillIdentity
{
public:
    static QString of(const LOCTradeModel &fill)
    {
        return fill.exchangeCode + QLatin1Char('|') + fill.tradeIdOfFill.trimmed() + QLatin1Char('|')
            + QChar(char(fill.direction));
    }
};
