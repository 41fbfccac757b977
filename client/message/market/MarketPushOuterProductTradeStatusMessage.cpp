#include "message/market/MarketPushOuterProductTradeStatusMessage.h"

#include "message/market/MarketOuterKey.h"

MarketPushOuterProductTradeStatusMessage::MarketPushOuterProductTradeStatusMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushOuterProductTradeStatusMessage::toString()
{
    return QStringLiteral("MarketPushOuterProductTradeStatusMessage sessionid:%1 productSize:%2")
        .arg(session)
        .arg(tradeStatusList.size());
}

void MarketPushOuterProductTradeStatusMessage::innerParseImpl(const QJsonArray &payload)
{
    tradeStatusList.reserve(payload.size());
    for (const QJsonValue &element : payload) {
        const QJsonObject entry = element.toObject();
        ProductTradeStatusItem item;
        item.productCd = MarketOuterKey::join(readText(entry.value("productCd")),
                                              readText(entry.value("exchangeID")));
        item.tradeStatus = ProductTradeStatusItem::translateTradeStatus(readInt(entry.value("tradeStatus")));
        tradeStatusList.append(item);
    }
}

bool MarketPushOuterProductTradeStatusMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonArray payload;
    if (!payloadArray(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushOuterProductTradeStatusMessage::toJsonImpl(QJsonObject &)
{
}
