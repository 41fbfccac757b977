/*
 * Reads a pushed quote: the instrument key, the texts, the clock time split into numbers, then the
 * quote fields through QuoteFieldItem. The outcome of that last step is kept in quoteHeld and
 * returned by fromJsonImpl, so a refused quote fails the whole frame, although the members read
 * before it stay set.
 */
#include "message/market/MarketPushQuoteMessageBase.h"

#include "message/market/MarketOuterKey.h"

#include <easylogging++.h>

MarketPushQuoteMessageBase::MarketPushQuoteMessageBase(const QString &className, bool outer,
                                                       qint32 session)
    : m_className(className)
    , m_outer(outer)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushQuoteMessageBase::toString()
{
    // One substitution pass, so that a '%' in the instrument id stays as it is.
    const auto twoDigits
        = [](qint32 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1 sessionid:%2 instrumentid:%3 %4:%5:%6")
        .arg(m_className, QString::number(session), instrumentID, twoDigits(hour),
             twoDigits(minute), twoDigits(second));
}

void MarketPushQuoteMessageBase::innerParseImpl(const QJsonObject &payload)
{
    // Overseas: the point is there even when "exchangeID" is missing.
    instrumentID
        = m_outer ? MarketOuterKey::fromAnswer(payload) : readText(payload.value("instrumentID"));
    date = readText(payload.value("date"));
    time = readText(payload.value("time"));
    type = readText(payload.value("type"));
    quoteType = readText(payload.value("quoteType"));
    // The server sends exactly hh:mm:ss; anything else reads position-wise.
    hour = time.midRef(0, 2).toInt();
    // For 09:30:05 the positions 0, 3 and 6 give 9, 30 and 5; a part that is missing or no number
    // gives 0.
    minute = time.midRef(3, 2).toInt();
    second = time.midRef(6, 2).toInt();
    // The quote is read after instrumentID is set, because the log line for a refused one names
    // the instrument.
    QString refusal;
    quoteHeld = QuoteFieldItem::listFromJson(payload.value("quote").toObject(), quote, refusal);
    if (!quoteHeld)
        LOG(ERROR) << QStringLiteral("%1的%2行情推送已丢弃：%3").arg(m_className, instrumentID, refusal);
}

bool MarketPushQuoteMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    // Sets quoteHeld, so the flag tells about this frame only after the call.
    innerParseImpl(payload);
    return quoteHeld;
}

void MarketPushQuoteMessageBase::toJsonImpl(QJsonObject &) {}
