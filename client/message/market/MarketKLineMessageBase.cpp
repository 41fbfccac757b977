/*
 * Keeps one bar request and its answer in the same map. The constructor inserts the requested key
 * with empty data, the request is written from the map's keys, and parsing fills the entry found
 * under that key. MarketKLineReader does the writing and the reading.
 */
#include "message/market/MarketKLineMessageBase.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketKLineReader.h"

MarketKLineMessageBase::MarketKLineMessageBase(const QString &className, qint16 command,
                                               qint32 session, const QString &instrumentKey,
                                               qint64 timestamp, qint32 count, bool outer)
    : timestamp(timestamp)
    , count(count)
    , m_className(className)
    , m_outer(outer)
{
    this->command = command;
    this->session = session;
    // Without this entry the request would name no instrument, and readAnswer would skip each
    // entry of the answer as not asked for.
    klinedata.insert(instrumentKey, InstrumentKLineData());
}

QString MarketKLineMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 instruments:%3")
        .arg(m_className, QString::number(session), MarketKLineReader::keysText(klinedata));
}

void MarketKLineMessageBase::innerParseImpl(const QJsonObject &data)
{
    MarketKLineReader::readAnswer(data, klinedata, m_outer);
}

bool MarketKLineMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parse(*this, answer, MarketAnswerReader::EmptySucceeds,
                                     [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketKLineMessageBase::toJsonImpl(QJsonObject &request)
{
    MarketKLineReader::writeRequest(request, klinedata, m_outer, timestamp, count);
}
