/*
 * Supplies MarketRegistMessageBase with this class's name, a fixed true and the caller's
 * arguments, and adds no behaviour of its own.
 */
#include "message/market/MarketOuterRegistMessage.h"

// Registers a single list under one push type.
MarketOuterRegistMessage::MarketOuterRegistMessage(qint32 session, qint32 pushType,
                                                   bool needSnapshot,
                                                   const QStringList &instrumentList)
    : MarketRegistMessageBase(QStringLiteral("MarketOuterRegistMessage"), true, session, pushType,
                              needSnapshot, instrumentList)
{
}

// Carries two lists in one message, each with its own push type and snapshot flag. Arguments of
// the two groups have the same types, so swapping them would still compile.
MarketOuterRegistMessage::MarketOuterRegistMessage(qint32 session, qint32 pushType1,
                                                   bool needSnapshot1,
                                                   const QStringList &instrumentList1,
                                                   qint32 pushType2, bool needSnapshot2,
                                                   const QStringList &instrumentList2)
    : MarketRegistMessageBase(QStringLiteral("MarketOuterRegistMessage"), true, session, pushType1,
                              needSnapshot1, instrumentList1, pushType2, needSnapshot2,
                              instrumentList2)
{
}
