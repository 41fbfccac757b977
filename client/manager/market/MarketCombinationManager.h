#pragma once

#include "model/CombinationInstrumentModel.h"
#include "model/InstrumentModel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <shared_mutex>

// The process-wide table of combination (spread) instruments with their two
// single-leg instruments, keyed by the combination's instrumentID.
//
// Threads: setCombinationInstrumentModel runs on the market-data manager's
// thread; the GUI thread, the trader data and the trade engine read at any
// time. The new table is built aside and swapped in under the manager's
// read-write lock, so a reader sees either the old or the new table whole.
class MarketCombinationManager : public QObject
{
    Q_OBJECT

public:
    // Tests build their own tables; the client uses instance().
    MarketCombinationManager() = default;

    // Created on first use; the exit-time teardown deletes it.
    static MarketCombinationManager *instance();

    // Rebuilds the table from the combination instruments; the legs are
    // taken from MarketInstrumentManager's table.
    void setCombinationInstrumentModel(const QList<InstrumentModel> &instruments);

    // A copy of the entry; found (may be null) receives 1 when the id is
    // held, else 0 and a default model.
    CombinationInstrumentModel getCombinationInstrumentModel(const QString &instrumentID,
                                                             bool *found) const;

    // A copy of every entry, in ascending order of the combination id.
    QList<CombinationInstrumentModel> combinations() const;

private:
    // The listed tick; 0 (logged) for one that is not a finite number.
    static double validTick(const InstrumentModel &instrument);

    mutable std::shared_mutex m_lock;
    QMap<QString, CombinationInstrumentModel> m_combinations;
};
