/*
 * Holds the last accepted view of each order under the caller's key; note judges and updates it,
 * the queries read it, and an unknown key answers false.
 */
#include "localCondOrder/manager/SeenOrderReturns.h"

OrderReturnNews SeenOrderReturns::note(const QString &key, const LOCOrderModel &report)
{
    // The first report of a key creates a blank entry to compare with.
    OrderReturnNews::Seen &held = seen[key];
    // Compared before the entry is replaced, or the report would be measured against itself.
    const OrderReturnNews news = OrderReturnNews::between(held, report);
    if (!news.stale)
        held = held.after(report);
    return news;
}

bool SeenOrderReturns::finished(const QString &key) const
{
    const auto it = seen.constFind(key);
    return it != seen.cend() && isFinal(it->status);
}

bool SeenOrderReturns::endInferred(const QString &key) const
{
    const auto it = seen.constFind(key);
    return it != seen.cend() && it->endInferred;
}

void SeenOrderReturns::forget(const QString &prefix)
{
    // erase returns the next entry, so the iterator advances only when nothing was erased.
    for (auto it = seen.begin(); it != seen.end();) {
        if (it.key().startsWith(prefix))
            it = seen.erase(it);
        else
            ++it;
    }
}
