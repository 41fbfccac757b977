#pragma once

#include "form/trade/OrderSubmissionPlanner.h"

#include <QList>
#include <QStringList>

class TraderData;
class TraderDataManager;

// The accounts the standard order entry works for: those ticked in the
// trading window, in the account manager's order, kept as keys and looked
// up on every use, so a deleted account is never touched. Each takes its
// share of an entered volume at the ratio the entry applies to it
// (OrderSubmissionDispatch::candidateOf). GUI thread, as the trader data's
// account copies are.
class OrderEntryAccounts
{
public:
    explicit OrderEntryAccounts(TraderDataManager &traders);

    // Takes the ticked accounts again (a tick, an account or a ratio changed).
    void rebuild();

    const QStringList &keys() const { return m_keys; }
    bool isEmpty() const { return m_keys.isEmpty(); }
    int count() const { return m_keys.size(); }
    // The records of the keys, in order; null for one the trader data no
    // longer holds.
    QList<TraderData *> records() const;
    // The accounts the trader data knows, each with the ratio the order
    // applies to it.
    QList<OrderSubmissionPlanner::Candidate> candidates() const;
    // The contracts an entered volume makes over the accounts.
    int totalVolume(int entered) const;

private:
    TraderDataManager &m_traders;
    QStringList m_keys;
};
