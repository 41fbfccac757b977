/*
 * Gives the base its description name and outer as false, for plain ids.
 */
#include "message/market/MarketPushInstrumentQuoteMessage.h"

MarketPushInstrumentQuoteMessage::MarketPushInstrumentQuoteMessage(qint32 session)
    : MarketPushQuoteMessageBase(QStringLiteral("MarketPushInstrumentQuoteMessage"), false, session)
{
}
