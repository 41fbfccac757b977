/*
 * Forwards datetime, minuteUnit and count unchanged to the common minute-bar base, with the final
 * true selecting overseas keys.
 */
#include "message/market/MarketGetOuterMinuteKLineDateMessage.h"

MarketGetOuterMinuteKLineDateMessage::MarketGetOuterMinuteKLineDateMessage(
    qint32 session, const QString &instrumentKey, qint64 datetime, qint32 minuteUnit, qint32 count)
    : MarketMinuteKLineMessageBase(QStringLiteral("MarketGetOuterMinuteKLineDateMessage"), session,
                                   instrumentKey, datetime, minuteUnit, count, true)
{
}
