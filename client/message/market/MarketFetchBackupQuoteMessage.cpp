#include "message/market/MarketFetchBackupQuoteMessage.h"

#include "message/market/MarketAnswerReader.h"

MarketFetchBackupQuoteMessage::MarketFetchBackupQuoteMessage(qint32 session,
                                                             const QStringList &instrumentKeys)
    : m_quotes(instrumentKeys)
{
    command = 124;
    this->session = session;
}

QString MarketFetchBackupQuoteMessage::toString()
{
    return QStringLiteral("MarketFetchBackupQuoteMessage sessionid:%1 instruments:%2")
        .arg(QString::number(session), m_quotes.keysText());
}

void MarketFetchBackupQuoteMessage::innerParseImpl(const QJsonObject &data)
{
    m_quotes.readAnswer(data, QStringLiteral("backupSnapshot"), false);
}

bool MarketFetchBackupQuoteMessage::fromJsonImpl(const QJsonObject &answer)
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

void MarketFetchBackupQuoteMessage::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentList"), m_quotes.requestArray(false));
}
