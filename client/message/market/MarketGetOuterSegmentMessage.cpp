/*
 * Forwards the instrument keys and tradingDay unchanged to the common segment base, with the final
 * true selecting overseas keys (id.exchange).
 */
#include "message/market/MarketGetOuterSegmentMessage.h"

MarketGetOuterSegmentMessage::MarketGetOuterSegmentMessage(qint32 session,
                                                           const QStringList &instrumentKeys,
                                                           qint32 tradingDay)
    : MarketSegmentMessageBase(QStringLiteral("MarketGetOuterSegmentMessage"), session,
                               instrumentKeys, tradingDay, true)
{
}
