/*
 * Both constructors forward to the base class, with the class name for the description and false
 * for `outer`, so that the ids go out as plain strings.
 */
#include "message/market/MarketRegistMessage.h"

MarketRegistMessage::MarketRegistMessage(qint32 session, qint32 pushType, bool needSnapshot,
                                         const QStringList &instrumentList)
    : MarketRegistMessageBase(QStringLiteral("MarketRegistMessage"), false, session, pushType,
                              needSnapshot, instrumentList)
{
}

// The base's two-list constructor sets hasList2, so the second list is sent even when
// instrumentList2 is empty.
MarketRegistMessage::MarketRegistMessage(qint32 session, qint32 pushType1, bool needSnapshot1,
                                         const QStringList &instrumentList1, qint32 pushType2,
                                         bool needSnapshot2, const QStringList &instrumentList2)
    : MarketRegistMessageBase(QStringLiteral("MarketRegistMessage"), false, session, pushType1,
                              needSnapshot1, instrumentList1, pushType2, needSnapshot2,
                              instrumentList2)
{
}
