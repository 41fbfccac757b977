#include "message/market/MarketGetOuterInstrumentMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetOuterInstrumentMessage::MarketGetOuterInstrumentMessage(qint32 session,
                                                                 qint32 instrumentType)
    : instrumentType(instrumentType)
{
    command = 107;
    this->session = session;
}

QString MarketGetOuterInstrumentMessage::toString()
{
    return QStringLiteral("MarketGetOuterInstrumentMessage sessionid:%1 instrumentCount:%2")
        .arg(QString::number(session), QString::number(instrumentList.size()));
}

void MarketGetOuterInstrumentMessage::innerParseImpl(const QJsonObject &data)
{
    instrumentList.append(MarketListReader::readInstruments(data, QStringLiteral("instrumentList"),
                                                            MarketListReader::OuterKeys));
}

bool MarketGetOuterInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    if (MarketAnswerReader::decode(*this, answer, data) != MarketAnswerReader::ObjectPayload)
        return false;
    innerParseImpl(data);
    return true;
}

void MarketGetOuterInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentType"), int(instrumentType));
}
