/*
 * Differs from the overseas quote message only in its class name and the closing false.
 */
#include "message/market/MarketFetchQuoteMessage.h"

MarketFetchQuoteMessage::MarketFetchQuoteMessage(qint32 session, const QStringList &instrumentKeys)
    : MarketSnapshotMessageBase(QStringLiteral("MarketFetchQuoteMessage"), 123, session,
                                instrumentKeys, QStringLiteral("instrumentSnapshot"), false)
{
}
