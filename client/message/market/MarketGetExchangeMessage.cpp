/*
 * Selects the domestic way of reading exchanges by passing false.
 */
#include "message/market/MarketGetExchangeMessage.h"

MarketGetExchangeMessage::MarketGetExchangeMessage(qint32 session)
    : MarketExchangeListMessageBase(QStringLiteral("MarketGetExchangeMessage"), false, session)
{
}
