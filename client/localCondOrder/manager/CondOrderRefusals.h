#pragma once

#include "localCondOrder/manager/SentOrderOutcome.h"
#include "model/LocalCondOrderState.h"

#include <QHash>
#include <QString>

// When the broker's refusals of a conditional order's requests pause it: a
// refusal for want of funds at once (sent again, on the next quote or check,
// it would be refused again, and each try would count as a repeat of the
// last at the duplicate guard), any other at the third in a row. A close
// refused for lots beyond those held (closed elsewhere, frozen meanwhile) is
// not one of the three while its account's book now holds fewer lots than
// it asked: asked again, it asks for those. Were the book to hold as many,
// it would ask for them again, and it counts. The order then waits for the
// trader, whose change or start begins the count afresh, as does an order
// the broker took. The price and time engines keep one each.
//
// Threads: the owning engine's thread only.
class CondOrderRefusals
{
public:
    static constexpr int maxInARow = 3;

    // What becomes of the refused order and what the trader reads of it.
    struct Verdict
    {
        // Normal (it works again) or paused.
        LocalCondOrderState state = LocalCondOrderState_Normal;
        // For the log view and the notice.
        QString told;
        // For the order's row.
        QString memo;
    };

    // A refusal of the order's request (or a request that never reached the
    // broker); why and memo say it when the order works again. engineName
    // names the engine's orders ("价格条件单"). heldLess: the book now holds
    // fewer lots to close than the request asked.
    Verdict note(int orderId, const QString &instrumentId, const SentOrderOutcome &outcome,
                 const QString &engineName, const QString &why, const QString &memo, bool heldLess = false);
    // The broker took the order, or the trader changed or started it.
    void forget(int orderId);

private:
    QHash<int, int> inARow;
};
