#pragma once

#include <QHash>
#include <QPair>
#include <QString>

#include <mutex>

// Which of the client's own engines sent an order, by account and order
// reference. An engine that works on an account's orders it did not send
// (the cancel-first rule of a firing stop) asks here, so that it leaves
// alone what a running strategy or roll-over depends on.
//
// Threads: any thread records and asks; the table is guarded by a mutex of
// its own. Order references are numbered afresh by every run and grow within
// one, so the entries of one run never name another run's orders.
class EngineOrderRegistry
{
public:
    enum Owner {
        Owner_None = 0,
        Owner_Strategy = 1,
        Owner_RollOver = 2,
    };

    // The process-wide table.
    static EngineOrderRegistry &instance();

    void record(const QString &tradeId, int orderRef, Owner owner);
    Owner ownerOf(const QString &tradeId, int orderRef) const;

private:
    mutable std::mutex mutex;
    QHash<QPair<QString, int>, Owner> owners;
};
