#include "message/market/MarketGetExchangeMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetExchangeMessage::MarketGetExchangeMessage(qint32 session)
{
    command = 128;
    this->session = session;
}

QString MarketGetExchangeMessage::toString()
{
    return QStringLiteral("MarketGetExchangeMessage sessionid:%1 exchangeCount:%2")
        .arg(QString::number(session), QString::number(exchangeList.size()));
}

void MarketGetExchangeMessage::innerParseImpl(const QJsonObject &data)
{
    exchangeList.append(MarketListReader::readExchanges(data, false));
}

bool MarketGetExchangeMessage::fromJsonImpl(const QJsonObject &answer)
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

void MarketGetExchangeMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
