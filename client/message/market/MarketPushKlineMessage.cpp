/*
 * Gives the base its description name and outer as false, for plain ids.
 */
#include "message/market/MarketPushKlineMessage.h"

MarketPushKlineMessage::MarketPushKlineMessage(qint32 session)
    : MarketPushKlineMessageBase(QStringLiteral("MarketPushKlineMessage"), false, session)
{
}
