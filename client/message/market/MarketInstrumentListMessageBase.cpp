/*
 * Requests the instruments of one type with command 107 and fills instrumentList. The derived
 * class picks the key set at construction, and the registered reader applies it to each element.
 * m_answer reads the answer from text or tree and decides whether it is accepted.
 */
#include "message/market/MarketInstrumentListMessageBase.h"

#include "message/market/MarketListReader.h"


// Naming "instrumentID" as the id key means that a list with elements but no id among them is
// refused like an empty one.
MarketInstrumentListMessageBase::MarketInstrumentListMessageBase(
    const QString &className, MarketListReader::InstrumentKeys keys, qint32 session,
    qint32 instrumentType)
    : instrumentType(instrumentType)
    , m_className(className)
    , m_keys(keys)
    , m_answer(*this, MarketAnswerReader::EmptyOrNoRecordsFails, "instrumentID")
{
    // The key set is captured by value, so the reader needs no access to this object for it.
    m_answer.addList("instrumentList", instrumentList,
                     [keys = m_keys](const MarketListElement &element) { return MarketListReader::readInstrument(element, keys); });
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
    m_answer.readData(data);
}

MarketMessageBase::AnswerRead MarketInstrumentListMessageBase::readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                                              QJsonObject &answer)
{
    return m_answer.readAnswerText(text, budget, answer);
}

bool MarketInstrumentListMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return m_answer.parse(answer);
}

void MarketInstrumentListMessageBase::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentType"), int(instrumentType));
}
