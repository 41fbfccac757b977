#include "message/market/MarketPushProductTradeStatusMessageBase.h"

#include "message/market/MarketOuterKey.h"

MarketPushProductTradeStatusMessageBase::MarketPushProductTradeStatusMessageBase(
    const QString &className, bool outer, qint32 session)
    : m_className(className)
    , m_outer(outer)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushProductTradeStatusMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 productSize:%3")
        .arg(m_className, QString::number(session), QString::number(tradeStatusList.size()));
}

void MarketPushProductTradeStatusMessageBase::innerParseImpl(const QJsonArray &payload)
{
    tradeStatusList.reserve(payload.size());
    for (const QJsonValue &element : payload) {
        const QJsonObject entry = element.toObject();
        ProductTradeStatusItem item;
        item.productCd = readText(entry.value("productCd"));
        if (m_outer)
            item.productCd
                = MarketOuterKey::join(item.productCd, readText(entry.value("exchangeID")));
        item.tradeStatus
            = ProductTradeStatusItem::translateTradeStatus(readInt(entry.value("tradeStatus")));
        tradeStatusList.append(item);
    }
}

bool MarketPushProductTradeStatusMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    QJsonArray payload;
    if (!payloadArray(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushProductTradeStatusMessageBase::toJsonImpl(QJsonObject &) {}
