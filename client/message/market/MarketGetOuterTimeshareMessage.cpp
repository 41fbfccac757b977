/*
 * Configures the common time-share base for one instrument, with the final true selecting the
 * overseas key form.
 */
#include "message/market/MarketGetOuterTimeshareMessage.h"

MarketGetOuterTimeshareMessage::MarketGetOuterTimeshareMessage(qint32 session,
                                                               const QString &instrumentKey)
    : MarketTimeshareMessageBase(QStringLiteral("MarketGetOuterTimeshareMessage"), session,
                                 instrumentKey, true)
{
}
