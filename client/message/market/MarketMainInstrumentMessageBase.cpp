/*
 * Sends a request made of the envelope alone under command 108 and leaves the reading of the
 * answer to m_answer. The constructor tells m_answer which list each key fills; after that, answer
 * text, a parsed answer and a bare "data" object all go through it.
 */
#include "message/market/MarketMainInstrumentMessageBase.h"

#include "message/market/MarketListReader.h"


MarketMainInstrumentMessageBase::MarketMainInstrumentMessageBase(
    const QString &className, MarketListReader::InstrumentKeys keys, qint32 session)
    : m_className(className)
    , m_keys(keys)
    , m_answer(*this, MarketAnswerReader::EmptyFails)
{
    // The keys are copied into each reader, so the readers do not depend on this object's m_keys.
    // Both lists are declared before m_answer and so exist by now.
    m_answer.addList("mainInstrument", mainInstrument,
                     [keys = m_keys](const MarketListElement &element) { return MarketListReader::readInstrument(element, keys); });
    m_answer.addList("submainInstrument", submainInstrument,
                     [keys = m_keys](const MarketListElement &element) { return MarketListReader::readInstrument(element, keys); });
    command = 108;
    // The parameter hides the member, hence this->.
    this->session = session;
}

QString MarketMainInstrumentMessageBase::toString()
{
    // Counts the main instruments only; the sub-main ones are not included.
    return QStringLiteral("%1 sessionid:%2 instrumentCount:%3")
        .arg(m_className, QString::number(session), QString::number(mainInstrument.size()));
}

void MarketMainInstrumentMessageBase::innerParseImpl(const QJsonObject &data)
{
    m_answer.readData(data);
}

MarketMessageBase::AnswerRead MarketMainInstrumentMessageBase::readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                                              QJsonObject &answer)
{
    return m_answer.readAnswerText(text, budget, answer);
}

bool MarketMainInstrumentMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return m_answer.parse(answer);
}

void MarketMainInstrumentMessageBase::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
