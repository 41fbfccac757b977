/*
 * Declares the plain-id registration message, where the choice of constructor decides whether the
 * request carries one list or two.
 */
#pragma once

#include "message/market/MarketRegistMessageBase.h"

#include <QStringList>

// Registers domestic instruments (plain ids) for quote pushes.
class MarketRegistMessage : public MarketRegistMessageBase
{
    Q_OBJECT
public:
    MarketRegistMessage(qint32 session, qint32 pushType, bool needSnapshot,
                        const QStringList &instrumentList);
    // Each list has its own push type, so one request can start pushes for some instruments (10)
    // and stop them for others (0).
    MarketRegistMessage(qint32 session, qint32 pushType1, bool needSnapshot1,
                        const QStringList &instrumentList1, qint32 pushType2, bool needSnapshot2,
                        const QStringList &instrumentList2);
};
