/*
 * Indexes the listed orders by key and by reference, then looks up each sent order and sorts it
 * into found, unknowable or lost. Orders that fit none of these are left out of the outcome, so
 * the caller hears nothing of them.
 */
#include "localCondOrder/manager/RollOverReconciler.h"

#include "localCondOrder/manager/SentOrderOutcome.h"

#include <QHash>
#include <QMultiHash>

RollOverReconciler::Outcome RollOverReconciler::match(const QList<SentOrder> &sent, const QList<LOCOrderModel> &listed,
                                                      qint64 offlineSinceMs, int listDay)
{
    QHash<QString, int> byKey;
    // One reference may stand for several listed orders, so this index keeps them all and the
    // instrument decides between them below.
    QMultiHash<int, int> byRef;
    for (int i = 0; i < listed.size(); ++i) {
        byKey.insert(listed.at(i).orderKey, i);
        byRef.insert(listed.at(i).orderRef, i);
    }
    Outcome outcome;
    for (const SentOrder &order : sent) {
        int found = -1;
        if (!order.orderKey.isEmpty()) {
            found = byKey.value(order.orderKey, -1);
        } else {
            for (auto it = byRef.constFind(order.customNo); it != byRef.cend() && it.key() == order.customNo; ++it) {
                if (listed.at(*it).instrumentId == order.instrumentId)
                    found = *it;
            }
        }
        if (found >= 0) {
            outcome.found.append({order.customNo, found});
            continue;
        }
        // With offlineSinceMs 5000, an order sent at 4999 is judged and one sent at 5000 is left
        // alone.
        if (!order.fateOpen || order.sentMs >= offlineSinceMs)
            continue;
        // Unknowable takes in orders with and without a key; lost takes only those without one.
        if (SentOrderOutcome::ofAbsence(order.sentDay, listDay) == SentOrderOutcome::Unknowable)
            outcome.unknowable.append(order.customNo);
        else if (order.orderKey.isEmpty())
            outcome.lost.append(order.customNo);
        // A reported order missing from its own day's list: the list says
        // nothing new of it.
    }
    return outcome;
}
