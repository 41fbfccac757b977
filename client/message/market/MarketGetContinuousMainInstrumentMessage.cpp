/*
 * Requests the continuous-main instruments with command 106 and leaves the answer to a list answer
 * object prepared in the constructor. Parsing a payload directly, reading the answer text and the
 * ordinary answer step all go through that object, so they share one registered list and one
 * element reader.
 */
#include "message/market/MarketGetContinuousMainInstrumentMessage.h"

#include "message/market/MarketListReader.h"

MarketGetContinuousMainInstrumentMessage::MarketGetContinuousMainInstrumentMessage(qint32 session)
    : m_answer(*this, MarketAnswerReader::EmptyFails)
{
    // ContinuousMainKeys selects the field names for these records; the night list uses the same
    // readInstrument with DomesticKeys instead.
    m_answer.addList("continuousMainInstrument", continuousMainInstrument,
                     [keys = MarketListReader::ContinuousMainKeys](const MarketListElement &element) { return MarketListReader::readInstrument(element, keys); });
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
    m_answer.readData(data);
}

MarketMessageBase::AnswerRead MarketGetContinuousMainInstrumentMessage::readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                                                       QJsonObject &answer)
{
    return m_answer.readAnswerText(text, budget, answer);
}

bool MarketGetContinuousMainInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    return m_answer.parse(answer);
}

void MarketGetContinuousMainInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    // Nothing is added, so the request carries no filter from this class.
    Q_UNUSED(request)
}
