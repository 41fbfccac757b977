#include "message/market/MarketPushInstrumentQuoteMessage.h"

MarketPushInstrumentQuoteMessage::MarketPushInstrumentQuoteMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushInstrumentQuoteMessage::toString()
{
    // One substitution pass, so that a '%' in the instrument id stays as it is.
    const auto twoDigits = [](qint32 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("MarketPushInstrumentQuoteMessage sessionid:%1 instrumentid:%2 %3:%4:%5")
        .arg(QString::number(session), instrumentID, twoDigits(hour), twoDigits(minute), twoDigits(second));
}

void MarketPushInstrumentQuoteMessage::innerParseImpl(const QJsonObject &payload)
{
    instrumentID = readText(payload.value("instrumentID"));
    date = readText(payload.value("date"));
    time = readText(payload.value("time"));
    type = readText(payload.value("type"));
    quoteType = readText(payload.value("quoteType"));
    // The server sends exactly hh:mm:ss; anything else reads position-wise.
    hour = time.midRef(0, 2).toInt();
    minute = time.midRef(3, 2).toInt();
    second = time.midRef(6, 2).toInt();
    quote = QuoteFieldItem::listFromJson(payload.value("quote").toObject());
}

bool MarketPushInstrumentQuoteMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushInstrumentQuoteMessage::toJsonImpl(QJsonObject &)
{
}
