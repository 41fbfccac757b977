/*
 * Keeps one entry per order reference and holds back the broker's word until the trade engine has
 * accepted the request. An outcome that comes too soon is stored in the entry and handed out by
 * accepted; later ones are returned directly by report and settle. None of these removes the
 * entry, so the caller must call forget once it has applied an outcome.
 */
#include "localCondOrder/manager/SentOrderTracker.h"

void SentOrderTracker::track(const SentOrderOutcome::Sent &sent, int firingDay, bool stored)
{
    Entry entry;
    entry.sent = sent;
    entry.firingDay = firingDay;
    entry.stored = stored;
    // A stored request gets no further answer from the trade engine, so it starts out accepted and
    // its outcomes are handed out at once.
    entry.accepted = stored;
    entries.insert(sent.orderRef, entry);
}

void SentOrderTracker::forget(int orderRef)
{
    entries.remove(orderRef);
}

SentOrderOutcome SentOrderTracker::accepted(int orderRef)
{
    auto it = entries.find(orderRef);
    // An unknown reference gives a default outcome, which is Pending, the same as when nothing was
    // said yet.
    if (it == entries.end())
        return SentOrderOutcome();
    it->accepted = true;
    return it->early;
}

std::optional<std::pair<int, SentOrderOutcome>> SentOrderTracker::report(const QString &tradeId,
                                                                         const LOCOrderModel &order,
                                                                         const SentOrderOutcome &outcome)
{
    if (outcome.outcome == SentOrderOutcome::Pending)
        return std::nullopt;
    // The reference alone is not enough: account, direction and offset must match too.
    auto it = entries.find(order.orderRef);
    if (it == entries.end() || !SentOrderOutcome::isTheOrder(it->sent, tradeId, order))
        return std::nullopt;
    if (!it->accepted) {
        // The first settling word is kept; later ones don't replace it.
        if (it->early.outcome == SentOrderOutcome::Pending)
            it->early = outcome;
        return std::nullopt;
    }
    return std::make_pair(order.orderRef, outcome);
}

QList<QPair<int, SentOrderOutcome>> SentOrderTracker::settle(const QString &tradeId, const QList<LOCOrderModel> &list,
                                                             int today)
{
    QList<QPair<int, SentOrderOutcome>> settled;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->sent.tradeId != tradeId)
            continue;
        SentOrderOutcome outcome = SentOrderOutcome::inList(it->sent, tradeId, list);
        if (outcome.outcome == SentOrderOutcome::Missing) {
            // Tested before the day is judged, so that no absence is stored as an early outcome.
            if (!it->accepted)
                continue;
            // Whether the request was remembered since or stored at an
            // exit: a list of another trading day says nothing of it.
            const bool dayLost = it->stored && it->firingDay <= 0;
            // With firingDay 0, a stored request becomes Unknowable, while one of this run goes to
            // ofAbsence, which answers Missing.
            outcome.outcome = dayLost ? SentOrderOutcome::Unknowable : SentOrderOutcome::ofAbsence(it->firingDay, today);
        }
        if (it->accepted)
            settled.append({it.key(), outcome});
        else if (it->early.outcome == SentOrderOutcome::Pending)
            it->early = outcome;
    }
    return settled;
}
