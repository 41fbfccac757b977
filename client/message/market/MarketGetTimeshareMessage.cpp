/*
 * Configures the common time-share base for one instrument, with false selecting plain domestic
 * ids.
 */
#include "message/market/MarketGetTimeshareMessage.h"

MarketGetTimeshareMessage::MarketGetTimeshareMessage(qint32 session, const QString &instrumentKey)
    : MarketTimeshareMessageBase(QStringLiteral("MarketGetTimeshareMessage"), session,
                                 instrumentKey, false)
{
}
