#include "message/market/MarketFetchQuoteMessage.h"

#include "message/market/MarketAnswerReader.h"

MarketFetchQuoteMessage::MarketFetchQuoteMessage(qint32 session, const QStringList &instrumentKeys)
    : m_quotes(instrumentKeys)
{
    command = 123;
    this->session = session;
}

QString MarketFetchQuoteMessage::toString()
{
    return QStringLiteral("MarketFetchQuoteMessage sessionid:%1 instruments:%2")
        .arg(QString::number(session), m_quotes.keysText());
}

void MarketFetchQuoteMessage::innerParseImpl(const QJsonObject &data)
{
    m_quotes.readAnswer(data, QStringLiteral("instrumentSnapshot"), false);
}

bool MarketFetchQuoteMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject data;
    switch (MarketAnswerReader::decode(*this, answer, data)) {
    case MarketAnswerReader::ObjectPayload:
        innerParseImpl(data);
        return true;
    case MarketAnswerReader::EmptyPayload:
        return true;
    case MarketAnswerReader::NoPayload:
        break;
    }
    return false;
}

void MarketFetchQuoteMessage::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentList"), m_quotes.requestArray(false));
}
