/*
 * Configures the common product-list base with false, which selects the domestic market.
 */
#include "message/market/MarketGetProductMessage.h"

MarketGetProductMessage::MarketGetProductMessage(qint32 session)
    : MarketProductListMessageBase(QStringLiteral("MarketGetProductMessage"), false, session)
{
}
