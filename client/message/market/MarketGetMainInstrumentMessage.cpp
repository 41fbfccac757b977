#include "message/market/MarketGetMainInstrumentMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetMainInstrumentMessage::MarketGetMainInstrumentMessage(qint32 session)
{
    command = 108;
    this->session = session;
}

QString MarketGetMainInstrumentMessage::toString()
{
    return QStringLiteral("MarketGetMainInstrumentMessage sessionid:%1 instrumentCount:%2")
        .arg(QString::number(session), QString::number(mainInstrument.size()));
}

void MarketGetMainInstrumentMessage::innerParseImpl(const QJsonObject &data)
{
    mainInstrument.append(MarketListReader::readInstruments(data, QStringLiteral("mainInstrument"),
                                                            MarketListReader::DomesticKeys));
    submainInstrument.append(MarketListReader::readInstruments(
        data, QStringLiteral("submainInstrument"), MarketListReader::DomesticKeys));
}

bool MarketGetMainInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    if (MarketAnswerReader::decode(*this, answer, data) != MarketAnswerReader::ObjectPayload)
        return false;
    innerParseImpl(data);
    return true;
}

void MarketGetMainInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
