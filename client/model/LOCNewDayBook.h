#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"

#include <QList>
#include <QMetaType>

// What an account's book holds as the account enters a new trading day,
// handed over with the "day changed" event so that whoever mirrors the
// book takes its state rather than working the new day out from a copy of
// its own: the positions (every lot yesterday's after a roll, or as a
// login of the new day listed them) and the day's orders and fills (none
// right after a roll). The lists share nothing with the book.
class LOCNewDayBook
{
public:
    QList<LOCInvestorPositionModel> positions;
    QList<LOCOrderModel> orders;
    QList<LOCTradeModel> trades;
};

Q_DECLARE_METATYPE(LOCNewDayBook)
