#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/QuoteFieldItem.h"

#include <QVector>

// Quote update pushed on either connection (operation code 50); the messages
// differ only in the form of the instrument key. Created, parsed and dropped
// on the market-data manager's thread, one per frame.
class MarketPushQuoteMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 50;

    QString toString() override;
    void innerParseImpl(const QJsonObject &payload);

    QString instrumentID;
    // Kept; nothing reads it.
    QString quoteType;
    // Kept; nothing reads it.
    QString type;
    // yyyyMMdd
    QString date;
    // hh:mm:ss
    QString time;
    // Two characters of time each; 0 when they are not a number.
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 second = 0;
    QVector<QuoteFieldItem> quote;
    // False when a price of "quote" is beyond what the quote can hold
    // (QuoteFieldItem): the push is refused, with no items.
    bool quoteHeld = true;

protected:
    // `className` heads the description; `outer` reads the key as
    // "instrumentID", ".", "exchangeID".
    MarketPushQuoteMessageBase(const QString &className, bool outer, qint32 session);

    // Pushes are parsed whatever their result; plain or compressed object.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
};
