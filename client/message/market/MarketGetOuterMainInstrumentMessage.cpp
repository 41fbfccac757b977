#include "message/market/MarketGetOuterMainInstrumentMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetOuterMainInstrumentMessage::MarketGetOuterMainInstrumentMessage(qint32 session)
{
    command = 108;
    this->session = session;
}

QString MarketGetOuterMainInstrumentMessage::toString()
{
    return QStringLiteral("MarketGetOuterMainInstrumentMessage sessionid:%1 instrumentCount:%2")
        .arg(QString::number(session), QString::number(mainInstrument.size()));
}

void MarketGetOuterMainInstrumentMessage::innerParseImpl(const QJsonObject &data)
{
    mainInstrument.append(MarketListReader::readInstruments(data, QStringLiteral("mainInstrument"),
                                                            MarketListReader::OuterMainKeys));
    submainInstrument.append(MarketListReader::readInstruments(
        data, QStringLiteral("submainInstrument"), MarketListReader::OuterMainKeys));
}

bool MarketGetOuterMainInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    if (MarketAnswerReader::decode(*this, answer, data) != MarketAnswerReader::ObjectPayload)
        return false;
    innerParseImpl(data);
    return true;
}

void MarketGetOuterMainInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
