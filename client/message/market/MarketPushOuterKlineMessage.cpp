/*
 * Gives the base its description name and outer as true, for joined ids.
 */
#include "message/market/MarketPushOuterKlineMessage.h"

MarketPushOuterKlineMessage::MarketPushOuterKlineMessage(qint32 session)
    : MarketPushKlineMessageBase(QStringLiteral("MarketPushOuterKlineMessage"), true, session)
{
}
