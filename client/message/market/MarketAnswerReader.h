#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <functional>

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

    // What a compressed payload that decompressed to nothing counts as.
    enum EmptyRule {
        EmptyFails,
        EmptySucceeds,
    };

    // The answer payload rule, applied after the header has been read.
    static Payload decode(const MarketMessageBase &message, const QJsonObject &answer,
                          QJsonObject &data);
    // The answer step of a request-and-answer message: decodes the payload and
    // hands an object payload to `readData`. True when the answer is a success.
    static bool parse(const MarketMessageBase &message, const QJsonObject &answer,
                      EmptyRule emptyRule,
                      const std::function<void(const QJsonObject &data)> &readData);

    // Strict real: any JSON number, otherwise 0.
    static double readReal(const QJsonValue &value);
};
