#include "message/market/MarketGetOuterExchangeMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetOuterExchangeMessage::MarketGetOuterExchangeMessage(qint32 session)
{
    command = 128;
    this->session = session;
}

QString MarketGetOuterExchangeMessage::toString()
{
    return QStringLiteral("MarketGetOuterExchangeMessage sessionid:%1 exchangeCount:%2")
        .arg(QString::number(session), QString::number(exchangeList.size()));
}

void MarketGetOuterExchangeMessage::innerParseImpl(const QJsonObject &data)
{
    exchangeList.append(MarketListReader::readExchanges(data, true));
}

bool MarketGetOuterExchangeMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    switch (MarketAnswerReader::decode(*this, answer, data)) {
    case MarketAnswerReader::ObjectPayload:
        innerParseImpl(data);
        return true;
    case MarketAnswerReader::EmptyPayload:
        return true;
    case MarketAnswerReader::NoPayload:
        break;
    }
    return false;
}

void MarketGetOuterExchangeMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
