#include "message/market/MarketGetOuterProductMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetOuterProductMessage::MarketGetOuterProductMessage(qint32 session)
{
    command = 129;
    this->session = session;
}

QString MarketGetOuterProductMessage::toString()
{
    return QStringLiteral("MarketGetOuterProductMessage sessionid:%1 productCount:%2")
        .arg(QString::number(session), QString::number(productList.size()));
}

void MarketGetOuterProductMessage::innerParseImpl(const QJsonObject &data)
{
    productList.append(MarketListReader::readProducts(data, QStringLiteral("productList"), true));
}

bool MarketGetOuterProductMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    if (MarketAnswerReader::decode(*this, answer, data) != MarketAnswerReader::ObjectPayload)
        return false;
    innerParseImpl(data);
    return true;
}

void MarketGetOuterProductMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
