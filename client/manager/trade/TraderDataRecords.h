#pragma once

#include "model/TraderData.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The records of the accounts added to TraderDataManager, and the broker's
// words of each account's last refused login, under one std::mutex. Every
// part of the manager works on a record the same way: it takes the lock,
// finds the record, reads or changes it, and lets go before it calls a
// listener, emits a signal or asks another manager. The functions that need
// the lock take the held lock as their first argument.
//
// Threads: any; the records are freed only on the GUI thread (take), so a
// record pointer handed to a GUI-thread caller stays valid until then.
class TraderDataRecords
{
public:
    using Lock = std::unique_lock<std::mutex>;
    using Records = std::vector<std::unique_ptr<TraderData>>;

    Lock lock() const;

    // The record of that id, or null.
    TraderData *find(const Lock &held, const QString &tradeId) const;
    // As find, logging a miss with the lookup's text.
    TraderData *findOrLog(const Lock &held, const QString &tradeId) const;
    // Every record, in the order the accounts were added.
    const Records &all(const Lock &held) const;
    TraderData *add(const Lock &held, std::unique_ptr<TraderData> data);
    // Removes the record and what is known beside it; null when none.
    std::unique_ptr<TraderData> take(const Lock &held, const QString &tradeId);

    // The broker's words of the account's last refused login, kept until
    // the account connects again.
    void setLoginRefusal(const Lock &held, const QString &tradeId, const QString &refusal);
    void dropLoginRefusal(const Lock &held, const QString &tradeId);
    std::optional<QString> loginRefusal(const Lock &held, const QString &tradeId) const;

    // A copy whose containers are its own.
    static TraderData detachedCopy(const TraderData &data);

private:
    void assertHeld(const Lock &held) const;

    mutable std::mutex m_mutex;
    Records m_accounts;
    QHash<QString, QString> m_loginRefusals;
};
