#include "message/market/MarketGetProductMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetProductMessage::MarketGetProductMessage(qint32 session)
{
    command = 129;
    this->session = session;
}

QString MarketGetProductMessage::toString()
{
    return QStringLiteral("MarketGetProductMessage sessionid:%1 productCount:%2")
        .arg(QString::number(session), QString::number(productList.size()));
}

void MarketGetProductMessage::innerParseImpl(const QJsonObject &data)
{
    productList.append(MarketListReader::readProducts(data, QStringLiteral("productList"), false));
}

bool MarketGetProductMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    if (MarketAnswerReader::decode(*this, answer, data) != MarketAnswerReader::ObjectPayload)
        return false;
    innerParseImpl(data);
    return true;
}

void MarketGetProductMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
