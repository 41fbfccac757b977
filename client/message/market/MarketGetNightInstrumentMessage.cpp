#include "message/market/MarketGetNightInstrumentMessage.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketListReader.h"

MarketGetNightInstrumentMessage::MarketGetNightInstrumentMessage(qint32 session)
{
    command = 109;
    this->session = session;
}

QString MarketGetNightInstrumentMessage::toString()
{
    return QStringLiteral("MarketGetNightInstrumentMessage sessionid:%1 instrumentCount:%2")
        .arg(QString::number(session), QString::number(nightInstrument.size()));
}

void MarketGetNightInstrumentMessage::innerParseImpl(const QJsonObject &data)
{
    nightInstrument.append(MarketListReader::readInstruments(
        data, QStringLiteral("nightInstrument"), MarketListReader::DomesticKeys));
}

bool MarketGetNightInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parseLists(*this, answer, MarketAnswerReader::EmptyFails,
                                          {QStringLiteral("nightInstrument")},
                                          [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketGetNightInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
