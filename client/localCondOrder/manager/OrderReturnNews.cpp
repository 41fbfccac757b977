#include "localCondOrder/manager/OrderReturnNews.h"

#include <algorithm>

OrderReturnNews OrderReturnNews::between(const Seen &seen, const LOCOrderModel &report)
{
    OrderReturnNews news;
    // Nothing follows a final status: whatever comes after it is a repeat or
    // an older return replayed.
    if (isFinal(seen.status)) {
        news.stale = true;
        return news;
    }
    news.final = isFinal(report.status);
    // A final status is taken even when its traded volume looks short: the
    // order works no more, and its lots must not stay booked as working.
    if (!news.final && report.volumeTraded < seen.traded) {
        news.stale = true;
        return news;
    }
    news.tradedGrowth = std::max(0, report.volumeTraded - seen.traded);
    return news;
}
