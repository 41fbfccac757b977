#include "message/market/MarketFetchOuterQuoteMessage.h"

#include "message/market/MarketAnswerReader.h"

MarketFetchOuterQuoteMessage::MarketFetchOuterQuoteMessage(qint32 session,
                                                           const QStringList &instrumentKeys)
    : m_quotes(instrumentKeys)
{
    command = 123;
    this->session = session;
}

QString MarketFetchOuterQuoteMessage::toString()
{
    return QStringLiteral("MarketFetchOuterQuoteMessage sessionid:%1 instruments:%2")
        .arg(QString::number(session), m_quotes.keysText());
}

void MarketFetchOuterQuoteMessage::innerParseImpl(const QJsonObject &data)
{
    m_quotes.readAnswer(data, QStringLiteral("instrumentSnapshot"), true);
}

bool MarketFetchOuterQuoteMessage::fromJsonImpl(const QJsonObject &answer)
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

void MarketFetchOuterQuoteMessage::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentList"), m_quotes.requestArray(true));
}
