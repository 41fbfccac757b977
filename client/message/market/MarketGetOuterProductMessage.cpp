/*
 * Configures the common product-list base with true, which selects the overseas market.
 */
#include "message/market/MarketGetOuterProductMessage.h"

MarketGetOuterProductMessage::MarketGetOuterProductMessage(qint32 session)
    : MarketProductListMessageBase(QStringLiteral("MarketGetOuterProductMessage"), true, session)
{
}
