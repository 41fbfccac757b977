#pragma once

#include "model/InstrumentModel.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QPair>
#include <QString>

class TraderDataRecords;

// What order entry and the quote list ask TraderDataManager about the
// accounts' holdings: the lots of one account that a new close may still
// take in one instrument (ClosableVolumes over the record, with the
// close-today rule of the instrument's exchange and the legs of a
// combination), and the instruments the logged-in accounts hold or order.
//
// Threads: any; the market tables are asked before the records' lock is
// taken, the record is read under it.
class TraderDataPositionQuery
{
public:
    using AccountPositionDataDetail = TraderDataManagerTypes::AccountPositionDataDetail;

    explicit TraderDataPositionQuery(const TraderDataRecords &records);

    QPair<AccountPositionDataDetail, bool> getAccountPositionInfo(qint64 accountId, const QString &instrumentId) const;
    QList<InstrumentModel> getTradingInstrumentList() const;

private:
    // Whether the exchange of that instrument keeps today's and older
    // positions apart when closing.
    static bool closeTodayRuleApplies(const QString &instrumentId);

    const TraderDataRecords &m_records;
};
