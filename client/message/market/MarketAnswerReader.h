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
    // What a compressed payload that decompressed to nothing counts as.
    enum EmptyRule {
        EmptyFails,
        EmptySucceeds,
        // As EmptyFails, and so does a payload whose lists hold no record:
        // a market without instruments is no market to load
        // (MarketListAnswer).
        EmptyOrNoRecordsFails,
    };

    // The answer step of a request-and-answer message, after the header has
    // been read: decodes the payload once and hands an object payload to
    // `readData`. True when the answer is a success. An answer whose result
    // is 0 but whose payload could not be had (missing, of another type, or
    // not decoding; empty under EmptyFails) is a failure: its `result`
    // becomes -1 and its `message` the reason, so no caller takes it for a
    // valid answer with no rows.
    static bool parse(MarketMessageBase &message, const QJsonObject &answer, EmptyRule emptyRule,
                      const std::function<void(const QJsonObject &data)> &readData);

    // Strict real: any JSON number, otherwise 0.
    static double readReal(const QJsonValue &value);
};
