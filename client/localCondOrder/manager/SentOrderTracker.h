#pragma once

#include "localCondOrder/manager/SentOrderOutcome.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <optional>
#include <utility>

// The order requests of one conditional-order engine whose fate is still
// open, by order reference. A request first waits for the trade engine's
// answer, then, accepted there, for the broker's word; the broker may speak
// first (its reports and the trade engine's answer reach the engine by
// different ways), and then its word waits for the answer. The tracker says
// which request a report settles and how; the engine applies the outcome to
// its own order and forgets the request.
//
// Threads: the owning engine's thread only.
class SentOrderTracker
{
public:
    // A request sent now, or (stored) one loaded from an earlier run, which
    // the trade engine took before the exit. firingDay is the account's
    // trading day as its broker gave it (LOCTradeProcessManager::tradingDayOf),
    // 0 when not known then.
    void track(const SentOrderOutcome::Sent &sent, int firingDay, bool stored);
    void forget(int orderRef);

    // The trade engine took the request: what the broker said already
    // (Pending when nothing).
    SentOrderOutcome accepted(int orderRef);
    // A live report about an order of the account: the outcome to apply now
    // to the accepted request it settles; none otherwise.
    std::optional<std::pair<int, SentOrderOutcome>> report(const QString &tradeId, const LOCOrderModel &order,
                                                           const SentOrderOutcome &outcome);
    // The account's whole list of orders (a login's, or its unit's book) of
    // trading day today (the broker's): the outcomes to apply now, by order
    // reference. A request still waiting for the trade engine may be sent
    // after the list was made, so its absence says nothing; nor does the
    // absence of one sent on another trading day, which cannot be known. A
    // request of this run sent while its account's day was not known is
    // settled by the next list; one stored at an exit without its day may
    // be of any day.
    QList<QPair<int, SentOrderOutcome>> settle(const QString &tradeId, const QList<LOCOrderModel> &list, int today);

private:
    struct Entry {
        SentOrderOutcome::Sent sent;
        int firingDay = 0;
        bool stored = false;
        bool accepted = false;
        SentOrderOutcome early;
    };

    QHash<int, Entry> entries;
};
