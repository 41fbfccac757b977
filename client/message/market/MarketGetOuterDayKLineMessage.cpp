/*
 * Passes command 111 and outer = true to the common K-line base, which then writes and matches the
 * instrument by id and exchange.
 */
#include "message/market/MarketGetOuterDayKLineMessage.h"

MarketGetOuterDayKLineMessage::MarketGetOuterDayKLineMessage(qint32 session,
                                                             const QString &instrumentKey,
                                                             qint64 timestamp, qint32 count)
    : MarketKLineMessageBase(QStringLiteral("MarketGetOuterDayKLineMessage"), 111, session,
                             instrumentKey, timestamp, count, true)
{
}
