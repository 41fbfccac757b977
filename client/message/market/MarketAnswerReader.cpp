#include "message/market/MarketAnswerReader.h"

#include "message/market/MarketMessageBase.h"
#include "message/market/HttpCommUtil.h"

MarketAnswerReader::Payload MarketAnswerReader::decode(const MarketMessageBase &message,
                                                       const QJsonObject &answer, QJsonObject &data)
{
    if (message.result != 0)
        return NoPayload;
    if (message.payloadObject(answer, data))
        return ObjectPayload;
    if (message.compressFlag <= 0)
        return NoPayload;

    // The base folds a payload that decompresses to nothing into its failures;
    // some answers count it as a success, so tell it apart here. Only failed
    // decodings pay for the second decompression.
    const QByteArray packed = QByteArray::fromBase64(
        MarketMessageBase::readText(answer.value(QLatin1String("data"))).toUtf8());
    bool tooLarge = false;
    const bool empty = HttpCommUtil::gzipUncompress(packed, message.maxPayloadBytes(), &tooLarge).isEmpty();
    return empty && !tooLarge ? EmptyPayload : NoPayload;
}

bool MarketAnswerReader::parse(const MarketMessageBase &message, const QJsonObject &answer,
                               EmptyRule emptyRule,
                               const std::function<void(const QJsonObject &data)> &readData)
{
    QJsonObject data;
    switch (decode(message, answer, data)) {
    case ObjectPayload:
        readData(data);
        return true;
    case EmptyPayload:
        return emptyRule == EmptySucceeds;
    case NoPayload:
        break;
    }
    return false;
}

double MarketAnswerReader::readReal(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}
