#pragma once

#include "message/market/MarketSnapshotMessageBase.h"

#include <QStringList>

// The current quotes of domestic instruments (rb2405); asked before the
// backup snapshot.
class MarketFetchQuoteMessage : public MarketSnapshotMessageBase
{
    Q_OBJECT
public:
    // Repeated keys are asked for once.
    MarketFetchQuoteMessage(qint32 session, const QStringList &instrumentKeys);
};
