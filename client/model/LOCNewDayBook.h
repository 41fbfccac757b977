#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"

#include <QList>
#include <QMetaType>

// What an account's book holds as the account enters a new trading day,
// handed over with the "day changed" event so that whoever mirrors the
// book takes its state rather than working the new day out from a copy of
// its own. The roll fills the positions only (every lot yesterday's): it
// keeps no order or fill of the day before, so those lists stay empty, and
// at a login of a later day the whole book is empty, as the login's own
// lists follow. The lists share nothing with the book.
class LOCNewDayBook
{
public:
    QList<LOCInvestorPositionModel> positions;
    QList<LOCOrderModel> orders;
    QList<LOCTradeModel> trades;
};

Q_DECLARE_METATYPE(LOCNewDayBook)
