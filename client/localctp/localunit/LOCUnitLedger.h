#pragma once

#include "model/AccountLedger.h"

#include <memory>

// A trading unit's hold of its account's ledger (AccountLedger): the fills
// told to the account across its logins and the account's trading day,
// kept by the manager for as long as it runs (LOCTradeProcessManager::
// ledgerOf) and handed to the unit with the account. The parts that book
// with it (the login intake, the returns, the day keeper) are given this
// hold when they are made; the account's book is given the same ledger.
//
// Threads: set on the GUI thread before the unit starts; the ledger itself
// is read and written on any thread under its own mutex.
class LOCUnitLedger
{
public:
    void set(std::shared_ptr<AccountLedger> ledger) { m_ledger = std::move(ledger); }
    const std::shared_ptr<AccountLedger> &shared() const { return m_ledger; }

    AccountLedger &operator*() const { return *m_ledger; }
    AccountLedger *operator->() const { return m_ledger.get(); }

private:
    // A ledger of its own until the account's is set (tests and benchmarks
    // that set no account).
    std::shared_ptr<AccountLedger> m_ledger = std::make_shared<AccountLedger>();
};
