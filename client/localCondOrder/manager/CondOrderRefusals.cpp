/*
 * Counts refusals per order id and decides whether the order works again or pauses; the count
 * lives until the order pauses or forget is called.
 */
#include "localCondOrder/manager/CondOrderRefusals.h"

CondOrderRefusals::Verdict CondOrderRefusals::note(int orderId, const QString &instrumentId,
                                                   const SentOrderOutcome &outcome, const QString &engineName,
                                                   const QString &why, const QString &memo, bool heldLess)
{
    Verdict verdict;
    verdict.told = why;
    verdict.memo = memo;
    // Neither counts nor resets: after two counted refusals, one of these leaves the count at two,
    // and the next counted one pauses the order.
    if (outcome.closeShortfall && heldLess)
        return verdict;
    const int refusals = ++inARow[orderId];
    if (!outcome.fundsShort && refusals < maxInARow)
        return verdict;
    // Dropped on pausing, so a restarted order gets its full three tries.
    inARow.remove(orderId);
    verdict.state = LocalCondOrderState_Paused;
    if (outcome.fundsShort) {
        verdict.told = QStringLiteral("%1报单因资金不足被拒绝，条件单已暂停，处理后请手动启动：ID:%2 合约：%3 原因：%4")
                           .arg(engineName)
                           .arg(orderId)
                           .arg(instrumentId, outcome.reason);
        // Only a funds pause replaces the memo; a pause by count keeps the caller's.
        verdict.memo = QStringLiteral("报单因资金不足被拒绝，已暂停：%1").arg(outcome.reason);
    } else {
        verdict.told = QStringLiteral("%1报单连续%2次被拒绝，条件单已暂停：ID:%3 合约：%4")
                           .arg(engineName)
                           .arg(refusals)
                           .arg(orderId)
                           .arg(instrumentId);
    }
    return verdict;
}

void CondOrderRefusals::forget(int orderId)
{
    inARow.remove(orderId);
}
