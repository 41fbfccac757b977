#pragma once

#include "message/market/MarketFrameMessages.h"
#include "message/market/MarketHeartbeatMessage.h"
#include "message/market/MarketLoginMessage.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushKlineMessageBase.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessageBase.h"
#include "message/market/MarketPushQuoteMessageBase.h"
#include "message/market/PushFrameDecoder.h"
#include "util/JsonReader.h"
#include "util/JsonTreeBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <memory>
#include <ostream>

// A frame of the market-data long connection read both ways a frame can be
// read into its message: in one pass by the frame decoder, and as a tree of
// Qt's types handed to MarketMessageBase::fromJson, which the message
// classes read field by field. For the tests and the fuzz target
// that hold the two to one outcome.
namespace PushFrameOutcome {

// What became of a frame: the decoder's result, the operation code, and the
// message of its code as text (header, parse result and every field), empty
// without one.
struct Outcome
{
    PushFrameDecoder::Result result = PushFrameDecoder::NotJson;
    int opCode = 0;
    QString message;

    bool operator==(const Outcome &o) const { return result == o.result && opCode == o.opCode && message == o.message; }
};

inline std::ostream &operator<<(std::ostream &out, const Outcome &outcome)
{
    return out << "result " << int(outcome.result) << " opCode " << outcome.opCode << " "
               << outcome.message.toStdString();
}

// Doubles in hexadecimal, so that a difference in the last bit shows.
inline QString hex(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return QString::fromLatin1(text);
}

inline QString describeFields(const MarketMessageBase &m)
{
    QString text;
    if (const auto *k = qobject_cast<const MarketPushKlineMessageBase *>(&m)) {
        text = QStringLiteral("id=%1 type=%2 bars=%3").arg(k->instrumentID, k->type).arg(k->klines.size());
        for (const PushKlineBar &b : k->klines) {
            text += QStringLiteral(" [%1 %2 %3-%4-%5 %6:%7:%8 %9 %10")
                        .arg(b.kLineType)
                        .arg(b.customValue)
                        .arg(b.year)
                        .arg(b.month)
                        .arg(b.day)
                        .arg(b.hour)
                        .arg(b.minute)
                        .arg(b.second)
                        .arg(b.volume)
                        .arg(b.endDate);
            for (double price : {b.high, b.open, b.low, b.close, b.settlement, b.turnover, b.oi})
                text += QLatin1Char(' ') + hex(price);
            text += QStringLiteral(" %1]").arg(b.endTime);
        }
    } else if (const auto *d = qobject_cast<const MarketPushDealDetailMessage *>(&m)) {
        const InstrumentDealDetailModel &x = d->dealDetail;
        text = QStringLiteral("id=%1 type=%2 deal=%3 %4 %5 %6 %7 %8 %9 ")
                   .arg(d->instrumentID, d->type, x.instrumentID)
                   .arg(x.natureDate)
                   .arg(x.tradingTime)
                   .arg(x.tradingTimeText)
                   .arg(x.oi)
                   .arg(x.property)
                   .arg(x.propertyText)
               + hex(x.tradingPrice) + QStringLiteral(" %1").arg(x.volume);
    } else if (const auto *s = qobject_cast<const MarketPushInstrumentStatusMessage *>(&m)) {
        text = QStringLiteral("id=%1 type=%2 clear=%3").arg(s->instrumentID, s->type).arg(s->clearFlag);
    } else if (const auto *t = qobject_cast<const MarketPushProductTradeStatusMessageBase *>(&m)) {
        text = QStringLiteral("entries=%1").arg(t->tradeStatusList.size());
        for (const ProductTradeStatusItem &item : t->tradeStatusList)
            text += QStringLiteral(" %1=%2").arg(item.productCd).arg(item.tradeStatus);
    } else if (const auto *l = qobject_cast<const MarketLoginMessage *>(&m)) {
        text = QStringLiteral("session=%1 port=%2 balance=%3 timeout=%4x%5")
                   .arg(l->sessionId)
                   .arg(l->port)
                   .arg(l->loadBalanceInterval)
                   .arg(l->sessionTimeoutCount)
                   .arg(l->sessionTimeoutUnit);
    } else if (const auto *h = qobject_cast<const MarketHeartbeatMessage *>(&m)) {
        const QuoteServerStatusModel &x = h->serverStatus;
        text = QStringLiteral("clock=%1-%2-%3 %4:%5:%6.%7 period=%8 day=%9")
                   .arg(x.year)
                   .arg(x.month)
                   .arg(x.day)
                   .arg(x.hour)
                   .arg(x.minute)
                   .arg(x.second)
                   .arg(x.millisecond)
                   .arg(x.period)
                   .arg(x.tradingDay);
    } else if (const auto *q = qobject_cast<const MarketPushQuoteMessageBase *>(&m)) {
        text = QStringLiteral("id=%1 date=%2 time=%3 held=%4 items=%5")
                   .arg(q->instrumentID, q->date, q->time)
                   .arg(q->quoteHeld)
                   .arg(q->quote.size());
        for (const QuoteFieldItem &item : q->quote)
            text += QStringLiteral(" %1=").arg(item.code) + hex(item.value);
    }
    return text;
}

// The header, the parse result, the description and every field.
inline QString describe(MarketMessageBase &m)
{
    return QStringLiteral("%1 op=%2 v=%3 result=%4 message=%5 c=%6 parsed=%7 | %8 | ")
               .arg(QLatin1String(m.metaObject()->className()))
               .arg(m.opCode)
               .arg(m.versionRet)
               .arg(m.result)
               .arg(m.message)
               .arg(m.compressFlag)
               .arg(m.parseResult)
               .arg(m.toString())
           + describeFields(m);
}

// The frame as a tree of Qt's types built from one pass, its "data" string
// kept aside as bytes (JsonTreeBuilder::keepRootText): an array is an object
// of no members.
inline PushFrameDecoder::Result readTree(const QByteArray &frame, const JsonReader::Budget &budget,
                                         QJsonObject &object, QByteArray &dataText)
{
    QJsonDocument document;
    JsonTreeBuilder tree;
    tree.keepRootText("data");
    switch (JsonReader::readDocument(frame, document, budget, tree)) {
    case JsonReader::DocumentParsed:
        break;
    case JsonReader::DocumentMalformed:
        return PushFrameDecoder::NotJson;
    case JsonReader::DocumentRepeatedKey:
        return PushFrameDecoder::RepeatedKey;
    case JsonReader::DocumentTooManyItems:
        return PushFrameDecoder::OverBudget;
    }
    object = document.object();
    dataText = tree.takeKeptText();
    return PushFrameDecoder::Decoded;
}

// The tree handed to the message of its code, as every frame was read
// before the frame decoder.
inline Outcome throughTree(const QByteArray &frame, const JsonReader::Budget &budget, bool outer)
{
    Outcome outcome;
    QJsonObject object;
    QByteArray dataText;
    outcome.result = readTree(frame, budget, object, dataText);
    if (outcome.result != PushFrameDecoder::Decoded)
        return outcome;
    outcome.opCode = object.value(QStringLiteral("opCode")).toInt();
    if (const std::unique_ptr<MarketMessageBase> message = MarketFrameMessages::create(outcome.opCode, outer, 7)) {
        message->keepDataText(dataText);
        message->fromJson(object);
        outcome.message = describe(*message);
    }
    return outcome;
}

// A decoder of one side's frames, as a connection keeps one.
inline PushFrameDecoder decoderOf(const JsonReader::Budget &budget, bool outer)
{
    return PushFrameDecoder(budget, [outer](int opCode) { return MarketFrameMessages::create(opCode, outer, 7); });
}

inline Outcome inOnePass(PushFrameDecoder &decoder, const QByteArray &frame)
{
    Outcome outcome;
    outcome.result = decoder.decode(frame);
    if (outcome.result != PushFrameDecoder::Decoded)
        return outcome;
    outcome.opCode = decoder.opCode();
    if (const std::unique_ptr<MarketMessageBase> message = decoder.takeMessage())
        outcome.message = describe(*message);
    return outcome;
}

} // namespace PushFrameOutcome
