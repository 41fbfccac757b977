#pragma once

#include "message/market/MarketRegistMessageBase.h"

#include <QStringList>

// Registers overseas instruments (keys id.exchange, CL2501.NYMEX) for quote
// pushes. Keys without "." are domestic: they are left out of the request but
// still counted in the description.
class MarketOuterRegistMessage : public MarketRegistMessageBase
{
    Q_OBJECT
public:
    MarketOuterRegistMessage(qint32 session, qint32 pushType, bool needSnapshot,
                             const QStringList &instrumentList);
    MarketOuterRegistMessage(qint32 session, qint32 pushType1, bool needSnapshot1,
                             const QStringList &instrumentList1, qint32 pushType2,
                             bool needSnapshot2, const QStringList &instrumentList2);
};
