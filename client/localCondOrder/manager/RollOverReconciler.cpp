#include "localCondOrder/manager/RollOverReconciler.h"

#include <QHash>
#include <QMultiHash>

RollOverReconciler::Outcome RollOverReconciler::match(const QList<SentOrder> &sent, const QList<LOCOrderModel> &listed,
                                                      qint64 offlineSinceMs)
{
    QHash<QString, int> byKey;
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
        if (found >= 0)
            outcome.found.append({order.customNo, found});
        else if (order.orderKey.isEmpty() && order.sentMs < offlineSinceMs)
            outcome.lost.append(order.customNo);
    }
    return outcome;
}
