#pragma once

#include "message/market/MarketSnapshotMessageBase.h"

#include <QStringList>

// The backup snapshot of domestic instruments, asked when the snapshot fails
// or leaves the quotes needed unfilled.
class MarketFetchBackupQuoteMessage : public MarketSnapshotMessageBase
{
    Q_OBJECT
public:
    // Repeated keys are asked for once.
    MarketFetchBackupQuoteMessage(qint32 session, const QStringList &instrumentKeys);
};
