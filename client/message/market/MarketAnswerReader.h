#pragma once

#include <QJsonObject>
#include <QJsonValue>

class MarketMessageBase;

// Answer-side helpers shared by the request-and-answer messages (lists,
// snapshots, K-lines).
class MarketAnswerReader
{
public:
    enum Payload {
        // `data` holds the payload object for innerParseImpl.
        ObjectPayload,
        // A compressed "data" that decompressed to nothing; each class decides
        // whether that is a success.
        EmptyPayload,
        // Non-zero result, or a payload that is missing, empty or not an object.
        NoPayload,
    };

    // The answer payload rule, applied after the header has been read.
    static Payload decode(const MarketMessageBase &message, const QJsonObject &answer,
                          QJsonObject &data);

    // Strict real: any JSON number, otherwise 0.
    static double readReal(const QJsonValue &value);
};
