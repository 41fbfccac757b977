/*
 * Judges an order report against the record kept of that order, and folds it into the next record.
 */
#include "localCondOrder/manager/OrderReturnNews.h"

#include "model/AccountLedger.h"

#include <algorithm>

OrderReturnNews::Seen OrderReturnNews::Seen::after(const LOCOrderModel &report) const
{
    Seen next = of(report);
    // Unlike the other fields, volume also depends on the earlier record.
    next.traded = AccountLedger::tradedAfter(traded, report.volumeTraded);
    return next;
}

OrderReturnNews OrderReturnNews::between(const Seen &seen, const LOCOrderModel &report)
{
    OrderReturnNews news;
    if (!AccountLedger::isNewerReport({seen.status, seen.traded, seen.accepted, seen.endInferred}, report.progress())) {
        news.stale = true;
        return news;
    }
    news.final = isFinal(report.status);
    // With 3 seen, 5 reported gives 2; 2 reported gives 0, not -1.
    news.tradedGrowth = std::max(0, report.volumeTraded - seen.traded);
    return news;
}
