/*
 * Requests the option products with command 130 and fills optionProductList. Both routes into the
 * answer, its text and its parsed tree, go through m_answer, which writes to the list registered
 * in the constructor.
 */
#include "message/market/MarketGetOptionProductMessage.h"

#include "message/market/MarketListReader.h"

MarketGetOptionProductMessage::MarketGetOptionProductMessage(qint32 session)
    : m_answer(*this, MarketAnswerReader::EmptyFails)
{
    // Registration has to precede reading, because m_answer fills just the lists it was given. The
    // captured outer is false, so readProduct takes the domestic form.
    m_answer.addList("optionProductList", optionProductList,
                     [outer = false](const MarketListElement &element) { return MarketListReader::readProduct(element, outer); });
    command = 130;
    this->session = session;
}

QString MarketGetOptionProductMessage::toString()
{
    return QStringLiteral("MarketGetOptionProductMessage sessionid:%1 productCount:%2")
        .arg(QString::number(session), QString::number(optionProductList.size()));
}

void MarketGetOptionProductMessage::innerParseImpl(const QJsonObject &data)
{
    m_answer.readData(data);
}

MarketMessageBase::AnswerRead MarketGetOptionProductMessage::readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                                            QJsonObject &answer)
{
    return m_answer.readAnswerText(text, budget, answer);
}

bool MarketGetOptionProductMessage::fromJsonImpl(const QJsonObject &answer)
{
    return m_answer.parse(answer);
}

void MarketGetOptionProductMessage::toJsonImpl(QJsonObject &request)
{
    // This message adds no field of its own to the request.
    Q_UNUSED(request)
}
