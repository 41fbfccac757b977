/*
 * Wraps a MarketSnapshotList as a message: toJsonImpl asks for the list's keys, and fromJsonImpl
 * has MarketAnswerReader::parse hand the payload to innerParseImpl, which fills the list from the
 * array named by m_answerKey. The same m_outer goes into the request and the reading of the
 * answer, so that keys come back in the form in which they are looked up.
 */
#include "message/market/MarketSnapshotMessageBase.h"

#include "message/market/MarketAnswerReader.h"

MarketSnapshotMessageBase::MarketSnapshotMessageBase(const QString &className, qint16 command,
                                                     qint32 session,
                                                     const QStringList &instrumentKeys,
                                                     const QString &answerKey, bool outer)
    : m_className(className)
    , m_answerKey(answerKey)
    , m_outer(outer)
    , m_quotes(instrumentKeys)
{
    // The parameters hide the members of the same names; without `this->` they would be assigned
    // to themselves.
    this->command = command;
    this->session = session;
}

QString MarketSnapshotMessageBase::toString()
{
    // A single arg() call replaces all placeholders in one pass, so a "%" inside a key is not
    // taken for another placeholder.
    return QStringLiteral("%1 sessionid:%2 instruments:%3")
        .arg(m_className, QString::number(session), m_quotes.keysText());
}

void MarketSnapshotMessageBase::innerParseImpl(const QJsonObject &data)
{
    m_quotes.readAnswer(data, m_answerKey, m_outer);
}

bool MarketSnapshotMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parse(*this, answer, MarketAnswerReader::EmptySucceeds,
                                     [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketSnapshotMessageBase::toJsonImpl(QJsonObject &request)
{
    request.insert(QStringLiteral("instrumentList"), m_quotes.requestArray(m_outer));
}
