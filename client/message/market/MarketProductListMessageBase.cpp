/*
 * Asks for a market's product list and holds it, leaving the reading to one MarketListAnswer set
 * up in the constructor. Answer text comes in through readAnswerText, a parsed tree through
 * fromJsonImpl or innerParseImpl, and all three pass it to that same reader.
 */
#include "message/market/MarketProductListMessageBase.h"

#include "message/market/MarketListReader.h"

MarketProductListMessageBase::MarketProductListMessageBase(const QString &className, bool outer,
                                                           qint32 session)
    : m_className(className)
    , m_outer(outer)
    , m_answer(*this, MarketAnswerReader::EmptyFails)
{
    // The lambda keeps its own copy of m_outer, which it passes on for each product; the list has
    // to be registered before a read method runs.
    m_answer.addList("productList", productList,
                     [outer = m_outer](const MarketListElement &element) { return MarketListReader::readProduct(element, outer); });
    command = 129;
    this->session = session;
}

QString MarketProductListMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 productCount:%3")
        .arg(m_className, QString::number(session), QString::number(productList.size()));
}

void MarketProductListMessageBase::innerParseImpl(const QJsonObject &data)
{
    m_answer.readData(data);
}

MarketMessageBase::AnswerRead MarketProductListMessageBase::readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                                           QJsonObject &answer)
{
    return m_answer.readAnswerText(text, budget, answer);
}

bool MarketProductListMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return m_answer.parse(answer);
}

// Adds no members: the command and session set in the constructor are this class's whole part in
// the request.
void MarketProductListMessageBase::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
