/*
 * Gives the K-line base 111 for day bars and false for domestic, passing timestamp and count
 * through unchanged.
 */
#include "message/market/MarketGetDayKLineMessage.h"

MarketGetDayKLineMessage::MarketGetDayKLineMessage(qint32 session, const QString &instrumentKey,
                                                   qint64 timestamp, qint32 count)
    : MarketKLineMessageBase(QStringLiteral("MarketGetDayKLineMessage"), 111, session,
                             instrumentKey, timestamp, count, false)
{
}
