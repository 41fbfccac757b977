#include "message/market/MarketGetContinuousMainInstrumentMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetContinuousMainInstrumentMessage::MarketGetContinuousMainInstrumentMessage(qint32 session)
{
    command = 106;
    this->session = session;
}

QString MarketGetContinuousMainInstrumentMessage::toString()
{
    return QStringLiteral(
               "MarketGetContinuousMainInstrumentMessage sessionid:%1 instrumentCount:%2")
        .arg(QString::number(session), QString::number(continuousMainInstrument.size()));
}

void MarketGetContinuousMainInstrumentMessage::innerParseImpl(const QJsonObject &data)
{
    continuousMainInstrument.append(MarketListReader::readInstruments(
        data, QStringLiteral("continuousMainInstrument"), MarketListReader::ContinuousMainKeys));
}

bool MarketGetContinuousMainInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parseLists(*this, answer, MarketAnswerReader::EmptyFails,
                                          {QStringLiteral("continuousMainInstrument")},
                                          [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketGetContinuousMainInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
