/*
 * Sets up the snapshot base with 123 and instrumentSnapshot, the pair the domestic quote message
 * also uses, and true for overseas instruments.
 */
#include "message/market/MarketFetchOuterQuoteMessage.h"

MarketFetchOuterQuoteMessage::MarketFetchOuterQuoteMessage(qint32 session,
                                                           const QStringList &instrumentKeys)
    : MarketSnapshotMessageBase(QStringLiteral("MarketFetchOuterQuoteMessage"), 123, session,
                                instrumentKeys, QStringLiteral("instrumentSnapshot"), true)
{
}
