#pragma once

#include "model/TraderStatus.h"

#include <QHash>
#include <QSet>
#include <QString>

// What the roll-over engine knows of its accounts' links: when each last
// left the normal status (a login's order list then tells what became of
// the orders sent before), and whether the login since has said whether the
// statement awaits confirmation: until it has, the trader data's flag is the
// one of the earlier login, and a leg of the account waits.
//
// Engine thread only.
class RollOverAccountLinks
{
public:
    void statusChanged(const QString &tradeId, TraderStatus status, qint64 nowMs);
    // The account's login said whether its statement awaits confirmation.
    void confirmationTold(const QString &tradeId) { m_awaitingConfirm.remove(tradeId); }
    bool confirmationPending(const QString &tradeId) const { return m_awaitingConfirm.contains(tradeId); }
    // When the account last left the normal status (monotonic ms), -1 when
    // it never did.
    qint64 offlineSince(const QString &tradeId) const { return m_offlineSinceMs.value(tradeId, -1); }

private:
    QHash<QString, qint64> m_offlineSinceMs;
    QSet<QString> m_awaitingConfirm;
};
