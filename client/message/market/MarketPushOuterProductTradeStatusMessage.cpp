/*
 * Gives the base its description name and outer as true, so product keys carry the exchange.
 */
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"

MarketPushOuterProductTradeStatusMessage::MarketPushOuterProductTradeStatusMessage(qint32 session)
    : MarketPushProductTradeStatusMessageBase(
        QStringLiteral("MarketPushOuterProductTradeStatusMessage"), true, session)
{
}
