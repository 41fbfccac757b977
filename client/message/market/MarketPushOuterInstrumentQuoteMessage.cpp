/*
 * Gives the base its description name and outer as true, so the exchange becomes part of the id.
 */
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"

MarketPushOuterInstrumentQuoteMessage::MarketPushOuterInstrumentQuoteMessage(qint32 session)
    : MarketPushQuoteMessageBase(QStringLiteral("MarketPushOuterInstrumentQuoteMessage"), true,
                                 session)
{
}
