/*
 * Passes command 112 and outer = true to the common K-line base; the domestic week bars use the
 * same command with false.
 */
#include "message/market/MarketGetOuterWeekKLineMessage.h"

MarketGetOuterWeekKLineMessage::MarketGetOuterWeekKLineMessage(qint32 session,
                                                               const QString &instrumentKey,
                                                               qint64 timestamp, qint32 count)
    : MarketKLineMessageBase(QStringLiteral("MarketGetOuterWeekKLineMessage"), 112, session,
                             instrumentKey, timestamp, count, true)
{
}
