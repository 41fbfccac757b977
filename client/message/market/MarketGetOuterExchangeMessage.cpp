/*
 * Configures the common exchange-list base with true, which selects the overseas market.
 */
#include "message/market/MarketGetOuterExchangeMessage.h"

MarketGetOuterExchangeMessage::MarketGetOuterExchangeMessage(qint32 session)
    : MarketExchangeListMessageBase(QStringLiteral("MarketGetOuterExchangeMessage"), true, session)
{
}
