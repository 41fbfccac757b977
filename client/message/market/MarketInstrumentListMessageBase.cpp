#include "message/market/MarketInstrumentListMessageBase.h"

#include "message/market/MarketAnswerReader.h"

MarketInstrumentListMessageBase::MarketInstrumentListMessageBase(
    const QString &className, MarketListReader::InstrumentKeys keys, qint32 session,
    qint32 instrumentType)
    : instrumentType(instrumentType)
    , m_className(className)
    , m_keys(keys)
{
    command = 107;
    this->session = session;
}

QString MarketInstrumentListMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 instrumentCount:%3")
        .arg(m_className, QString::number(session), QString::number(instrumentList.size()));
}

void MarketInstrumentListMessageBase::innerParseImpl(const QJsonObject &data)
{
    instrumentList.append(
        MarketListReader::readInstruments(data, QStringLiteral("instrumentList"), m_keys));
}

bool MarketInstrumentListMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parseLists(*this, answer, MarketAnswerReader::EmptyOrNoRecordsFails,
                                          {QStringLiteral("instrumentList")},
                                          [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketInstrumentListMessageBase::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentType"), int(instrumentType));
}
