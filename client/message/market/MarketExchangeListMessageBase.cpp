/*
 * Fetches a list of exchanges with command 128 and passes every parsing step to one list answer
 * object. The constructor ties that object to the exchangeList key and member, and the outer flag
 * given by the subclass decides how each element is read.
 */
#include "message/market/MarketExchangeListMessageBase.h"

#include "message/market/MarketListReader.h"

MarketExchangeListMessageBase::MarketExchangeListMessageBase(const QString &className, bool outer,
                                                             qint32 session)
    : m_className(className)
    , m_outer(outer)
    , m_answer(*this, MarketAnswerReader::EmptySucceeds)
{
    // The flag is captured by value, so the stored reader does not need this object to find it.
    m_answer.addList("exchangeList", exchangeList,
                     [outer = m_outer](const MarketListElement &element) { return MarketListReader::readExchange(element, outer); });
    command = 128;
    this->session = session;
}

QString MarketExchangeListMessageBase::toString()
{
    // One arg call fills all three places, so a percent sign in the class name could not be taken
    // for a marker.
    return QStringLiteral("%1 sessionid:%2 exchangeCount:%3")
        .arg(m_className, QString::number(session), QString::number(exchangeList.size()));
}

void MarketExchangeListMessageBase::innerParseImpl(const QJsonObject &data)
{
    m_answer.readData(data);
}

MarketMessageBase::AnswerRead MarketExchangeListMessageBase::readAnswerText(const QByteArray &text, const JsonReader::Budget &budget,
                                                                            QJsonObject &answer)
{
    return m_answer.readAnswerText(text, budget, answer);
}

bool MarketExchangeListMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return m_answer.parse(answer);
}

void MarketExchangeListMessageBase::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
