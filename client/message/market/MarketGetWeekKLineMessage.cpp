/*
 * Passes command 112 and outer = false to the common K-line base, so the instrument is sent as a
 * plain id.
 */
#include "message/market/MarketGetWeekKLineMessage.h"

MarketGetWeekKLineMessage::MarketGetWeekKLineMessage(qint32 session, const QString &instrumentKey,
                                                     qint64 timestamp, qint32 count)
    : MarketKLineMessageBase(QStringLiteral("MarketGetWeekKLineMessage"), 112, session,
                             instrumentKey, timestamp, count, false)
{
}
