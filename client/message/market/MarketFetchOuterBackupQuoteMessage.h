#pragma once

#include "message/market/MarketSnapshotMessageBase.h"

#include <QStringList>

// The backup snapshot of overseas instruments, keyed id.exchange, asked when
// the snapshot fails or leaves the quotes needed unfilled.
class MarketFetchOuterBackupQuoteMessage : public MarketSnapshotMessageBase
{
    Q_OBJECT
public:
    // Repeated keys are asked for once.
    MarketFetchOuterBackupQuoteMessage(qint32 session, const QStringList &instrumentKeys);
};
