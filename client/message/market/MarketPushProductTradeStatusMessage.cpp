/*
 * Gives the base its description name and outer as false, so product keys leave the exchange out.
 */
#include "message/market/MarketPushProductTradeStatusMessage.h"

MarketPushProductTradeStatusMessage::MarketPushProductTradeStatusMessage(qint32 session)
    : MarketPushProductTradeStatusMessageBase(QStringLiteral("MarketPushProductTradeStatusMessage"),
                                              false, session)
{
}
