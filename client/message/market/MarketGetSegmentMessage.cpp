/*
 * Forwards the instrument keys and tradingDay unchanged to the common segment base, with false
 * selecting plain domestic ids.
 */
#include "message/market/MarketGetSegmentMessage.h"

MarketGetSegmentMessage::MarketGetSegmentMessage(qint32 session, const QStringList &instrumentKeys,
                                                 qint32 tradingDay)
    : MarketSegmentMessageBase(QStringLiteral("MarketGetSegmentMessage"), session, instrumentKeys,
                               tradingDay, false)
{
}
