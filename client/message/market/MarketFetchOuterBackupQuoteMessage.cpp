#include "message/market/MarketFetchOuterBackupQuoteMessage.h"

#include "message/market/MarketAnswerReader.h"

MarketFetchOuterBackupQuoteMessage::MarketFetchOuterBackupQuoteMessage(
    qint32 session, const QStringList &instrumentKeys)
    : m_quotes(instrumentKeys)
{
    command = 124;
    this->session = session;
}

QString MarketFetchOuterBackupQuoteMessage::toString()
{
    return QStringLiteral("MarketFetchOuterBackupQuoteMessage sessionid:%1 instruments:%2")
        .arg(QString::number(session), m_quotes.keysText());
}

void MarketFetchOuterBackupQuoteMessage::innerParseImpl(const QJsonObject &data)
{
    m_quotes.readAnswer(data, QStringLiteral("backupSnapshot"), true);
}

bool MarketFetchOuterBackupQuoteMessage::fromJsonImpl(const QJsonObject &answer)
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

void MarketFetchOuterBackupQuoteMessage::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentList"), m_quotes.requestArray(true));
}
