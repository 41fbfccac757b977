#include "message/market/MarketMainInstrumentMessageBase.h"

#include "message/market/MarketAnswerReader.h"

MarketMainInstrumentMessageBase::MarketMainInstrumentMessageBase(
    const QString &className, MarketListReader::InstrumentKeys keys, qint32 session)
    : m_className(className)
    , m_keys(keys)
{
    command = 108;
    this->session = session;
}

QString MarketMainInstrumentMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 instrumentCount:%3")
        .arg(m_className, QString::number(session), QString::number(mainInstrument.size()));
}

void MarketMainInstrumentMessageBase::innerParseImpl(const QJsonObject &data)
{
    mainInstrument.append(
        MarketListReader::readInstruments(data, QStringLiteral("mainInstrument"), m_keys));
    submainInstrument.append(
        MarketListReader::readInstruments(data, QStringLiteral("submainInstrument"), m_keys));
}

bool MarketMainInstrumentMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parseLists(*this, answer, MarketAnswerReader::EmptyFails,
                                          {QStringLiteral("mainInstrument"), QStringLiteral("submainInstrument")},
                                          [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketMainInstrumentMessageBase::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
