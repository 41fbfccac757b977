#pragma once

#include "message/market/MarketSnapshotMessageBase.h"

#include <QStringList>

// The current quotes of overseas instruments, keyed id.exchange
// (AB2412.XYZ); asked before the backup snapshot.
class MarketFetchOuterQuoteMessage : public MarketSnapshotMessageBase
{
    Q_OBJECT
public:
    // Repeated keys are asked for once.
    MarketFetchOuterQuoteMessage(qint32 session, const QStringList &instrumentKeys);
};
