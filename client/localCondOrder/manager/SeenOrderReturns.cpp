#include "localCondOrder/manager/SeenOrderReturns.h"

OrderReturnNews SeenOrderReturns::note(const QString &key, const LOCOrderModel &report, int day)
{
    Entry &held = seen[key];
    const OrderReturnNews news = OrderReturnNews::between(held.seen, report);
    if (!news.stale)
        held.seen = OrderReturnNews::Seen::of(report);
    if (day > 0)
        held.day = day;
    return news;
}

bool SeenOrderReturns::finished(const QString &key) const
{
    const auto it = seen.constFind(key);
    return it != seen.cend() && isFinal(it->seen.status);
}

void SeenOrderReturns::settleDay(const QString &prefix, int day)
{
    if (day <= 0)
        return;
    for (auto it = seen.begin(); it != seen.end();) {
        if (!it.key().startsWith(prefix)) {
            ++it;
        } else if (it->day == 0 || it->day == day) {
            it->day = day;
            ++it;
        } else {
            it = seen.erase(it);
        }
    }
}
