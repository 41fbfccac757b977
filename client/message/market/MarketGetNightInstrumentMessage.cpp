/*
 * Requests the night instruments with command 109 and delegates answer handling to a list answer
 * object, which the constructor sets up once for all the parsing entry points.
 */
#include "message/market/MarketGetNightInstrumentMessage.h"

#include "message/market/MarketListReader.h"

// An empty payload counts as a failure here, unlike in the exchange list message.
MarketGetNightInstrumentMessage::MarketGetNightInstrumentMessage(qint32 session)
    : m_answer(*this, MarketAnswerReader::EmptyFails)
{
    // The text is the payload key and the member beside it receives the rows, which toString later
    // counts.
    m_answer.addList("nightInstrument", nightInstrument,
                     [keys = MarketListReader::DomesticKeys](const MarketListElement &element) { return MarketListReader::readInstrument(element, keys); });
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
    m_answer.readData(data);
}

MarketMessageBase::AnswerRead MarketGetNightInstrumentMessage::readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                                              QJsonObject &answer)
{
    return m_answer.readAnswerText(text, budget, answer);
}

bool MarketGetNightInstrumentMessage::fromJsonImpl(const QJsonObject &answer)
{
    return m_answer.parse(answer);
}

void MarketGetNightInstrumentMessage::toJsonImpl(QJsonObject &request)
{
    // No request field depends on this object's state.
    Q_UNUSED(request)
}
