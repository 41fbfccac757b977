/*
 * Each non-normal status overwrites the account's offline time and marks confirmation pending; a
 * normal one clears neither.
 */
#include "localCondOrder/manager/RollOverAccountLinks.h"

void RollOverAccountLinks::statusChanged(const QString &tradeId, TraderStatus status, qint64 nowMs)
{
    if (status == TraderStatus_Normal)
        return;
    m_offlineSinceMs.insert(tradeId, nowMs);
    m_awaitingConfirm.insert(tradeId);
}
