#include "message/market/MarketGetInstrumentMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetInstrumentMessage::MarketGetInstrumentMessage(qint32 session, qint32 instrumentType)
    : instrumentType(instrumentType)
{
    command = 107;
    this->session = session;
}

QString MarketGetInstrumentMessage::toString()
{
    return QStringLiteral("MarketGetInstrumentMessage sessionid:%1 instrumentCount:%2")
        .arg(QString::number(session), QString::number(instrumentList.size()));
}

void MarketGetInstrumentMessage::innerParseImpl(const QJsonObject &data)
{
    instrumentList.append(MarketListReader::readInstruments(data, QStringLiteral("instrumentList"),
                                                            MarketListReader::DomesticKeys));
}

bool MarketGetInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    if (MarketAnswerReader::decode(*this, answer, data) != MarketAnswerReader::ObjectPayload)
        return false;
    innerParseImpl(data);
    return true;
}

void MarketGetInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentType"), int(instrumentType));
}
