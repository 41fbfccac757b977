/*
 * Sets up the minute-bar base for domestic instruments. The order matters: minuteUnit and count
 * are both qint32, so swapping them would compile and ask for different bars.
 */
#include "message/market/MarketGetMinuteKLineDateMessage.h"

MarketGetMinuteKLineDateMessage::MarketGetMinuteKLineDateMessage(qint32 session,
                                                                 const QString &instrumentKey,
                                                                 qint64 datetime, qint32 minuteUnit,
                                                                 qint32 count)
    : MarketMinuteKLineMessageBase(QStringLiteral("MarketGetMinuteKLineDateMessage"), session,
                                   instrumentKey, datetime, minuteUnit, count, false)
{
}
