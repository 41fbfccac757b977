#pragma once

#include "manager/market/MarketFrameCodec.h"
#include "manager/market/QuotePushDecoder.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "model/InstrumentQuoteModel.h"

#include "support/PushFrameOutcome.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <memory>
#include <ostream>

// A quote push frame read both ways the connection may read it: by the quote
// decoder, and as a tree by the message classes, which read every frame
// before the decoders. For the tests and the fuzz target that hold the
// two to one outcome.
namespace QuotePushOutcome {

// What became of a frame: left to the message classes, dropped, or merged
// into a quote (id and every field of the result).
struct Outcome
{
    enum Kind { Other, Dropped, Merged };
    Kind kind = Other;
    QString text;

    bool operator==(const Outcome &o) const { return kind == o.kind && text == o.text; }
};

inline std::ostream &operator<<(std::ostream &out, const Outcome &outcome)
{
    static const char *names[] = {"other", "dropped", "merged"};
    return out << names[outcome.kind] << " " << outcome.text.toStdString();
}

inline QString hex(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, " %a", value);
    return QString::fromLatin1(text);
}

// Every field, floating-point ones in hexadecimal so that a difference in
// the last bit shows.
inline QString describe(const InstrumentQuoteModel &q)
{
    QString text = QStringLiteral("id=%1 time=%2 date=%3 clear=%4").arg(q.instrumentID).arg(q.updateTime).arg(q.date).arg(q.clearFlag);
    const float prices[] = {q.openPrice, q.highestPrice, q.lowestPrice, q.code6Price, q.lastPrice, q.preClosePrice,
                            q.preSettlementPrice, q.settlementPrice, q.upperLimitPrice, q.lowerLimitPrice,
                            q.bidPrice1, q.askPrice1, q.bidPrice2, q.askPrice2, q.bidPrice3, q.askPrice3,
                            q.bidPrice4, q.askPrice4, q.bidPrice5, q.askPrice5};
    for (float price : prices)
        text += hex(price);
    const qint32 counts[] = {q.volume, q.openInterest, q.buyVolume, q.sellVolume, q.preOpenInterest,
                             q.bidVolume1, q.askVolume1, q.bidVolume2, q.askVolume2, q.bidVolume3, q.askVolume3,
                             q.bidVolume4, q.askVolume4, q.bidVolume5, q.askVolume5};
    for (qint32 count : counts)
        text += QStringLiteral(" %1").arg(count);
    return text + hex(q.turnover);
}

// A stored quote with something in every field, so that a field set by
// mistake shows.
inline InstrumentQuoteModel storedQuote()
{
    InstrumentQuoteModel quote;
    quote.instrumentID = QStringLiteral("before");
    quote.date = QStringLiteral("20000101");
    quote.updateTime = 1;
    quote.lastPrice = 1.0f;
    quote.volume = 2;
    quote.turnover = 3.0;
    quote.askVolume5 = 4;
    return quote;
}

// The frame's tree and the message classes.
inline Outcome throughMessages(const QByteArray &frame, bool outer)
{
    QJsonObject object;
    QByteArray dataText;
    if (PushFrameOutcome::readTree(frame, MarketFrameCodec::frameBudget(), object, dataText)
        != PushFrameDecoder::Decoded)
        return {Outcome::Dropped, {}};
    if (object.value(QStringLiteral("opCode")).toInt() != 50)
        return {Outcome::Other, {}};
    std::unique_ptr<MarketPushQuoteMessageBase> push;
    if (outer)
        push = std::make_unique<MarketPushOuterInstrumentQuoteMessage>(0);
    else
        push = std::make_unique<MarketPushInstrumentQuoteMessage>(0);
    push->keepDataText(dataText);
    if (!push->fromJson(object))
        return {Outcome::Dropped, {}};
    InstrumentQuoteModel quote = storedQuote();
    quote.instrumentID = push->instrumentID;
    quote.updateTime = push->hour * 10000 + push->minute * 100 + push->second;
    quote.date = push->date;
    for (const QuoteFieldItem &item : push->quote)
        item.applyTo(quote);
    return {Outcome::Merged, describe(quote)};
}

inline Outcome inOnePass(QuotePushDecoder &decoder, const QByteArray &frame)
{
    switch (decoder.decode(frame)) {
    case QuotePushDecoder::NotQuote:
        return {Outcome::Other, {}};
    case QuotePushDecoder::Refused:
        return {Outcome::Dropped, {}};
    case QuotePushDecoder::Decoded:
        break;
    }
    InstrumentQuoteModel quote = storedQuote();
    decoder.applyTo(quote, decoder.instrumentID());
    return {Outcome::Merged, describe(quote)};
}

// The decoder claims every frame the message classes would merge or refuse
// as a quote push, and reads it as they do; a frame it leaves to them
// (other) they do not merge.
inline bool sameOutcome(const Outcome &decoded, const Outcome &throughMessages)
{
    if (decoded.kind == Outcome::Other)
        return throughMessages.kind != Outcome::Merged;
    return decoded == throughMessages;
}

} // namespace QuotePushOutcome
