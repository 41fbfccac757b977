#include "message/market/MarketPushProductTradeStatusMessage.h"

MarketPushProductTradeStatusMessage::MarketPushProductTradeStatusMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushProductTradeStatusMessage::toString()
{
    return QStringLiteral("MarketPushProductTradeStatusMessage sessionid:%1 productSize:%2")
        .arg(session)
        .arg(tradeStatusList.size());
}

void MarketPushProductTradeStatusMessage::innerParseImpl(const QJsonArray &payload)
{
    tradeStatusList.reserve(payload.size());
    for (const QJsonValue &element : payload) {
        const QJsonObject entry = element.toObject();
        ProductTradeStatusItem item;
        item.productCd = readText(entry.value("productCd"));
        item.tradeStatus = ProductTradeStatusItem::translateTradeStatus(readInt(entry.value("tradeStatus")));
        tradeStatusList.append(item);
    }
}

bool MarketPushProductTradeStatusMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonArray payload;
    if (!payloadArray(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushProductTradeStatusMessage::toJsonImpl(QJsonObject &)
{
}
