#pragma once

#include "form/trade/panel/CombinationPositionRow.h"
#include "model/CombinationInstrumentModel.h"
#include "model/LOCInvestorPositionModel.h"

#include <QList>

// Pairs one account's single-instrument positions into the legs of the
// combination instruments, combination by combination, so that contracts
// paired into one are not offered to the next. Pure; any thread.
class CombinationPositionMatcher
{
public:
    static QList<CombinationPositionRow> match(qint64 accountId, const QString &accountName,
                                               const QList<LOCInvestorPositionModel> &positions,
                                               const QList<CombinationInstrumentModel> &combinations);

private:
    // Takes volume contracts off the last pool entry of that instrument and
    // direction; an entry holding fewer stays as it is.
    static void consume(QList<LOCInvestorPositionModel> &pool, const LOCInvestorPositionModel &listed, int volume);
};
