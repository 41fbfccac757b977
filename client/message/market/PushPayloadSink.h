#pragma once

#include "message/market/PushValueReader.h"
#include "util/JsonReader.h"

#include <bitset>
#include <cstddef>
#include <string_view>

// Reads a push's payload into its message as a pass of the JSON reader hands
// its values on, without a tree: the "data" of a frame, whose values the
// frame's pass hands it (PushFrameDecoder), or the JSON text of a compressed
// payload, read by a pass of its own. It reads what the message class's
// innerParseImpl reads from the same payload, under the same rules; the
// message's fields are written only once the payload is taken (commit), so a
// frame that is refused leaves them as they were, as a refused tree does.
//
// A message class that can be read this way hands out one for each frame
// (MarketMessageBase::payloadSink). Used on the thread of the pass.
class PushPayloadSink : public JsonReader::Sink
{
public:
    // How the class takes "data" (MarketMessageBase's payload rule).
    enum Rule {
        // A push: a non-empty object as it stands, or with "c" > 0 the
        // compressed text of an object, taken even when empty.
        PushObject,
        // The same with an array (the product trade-status pushes).
        PushArray,
        // A login or heartbeat answer: nothing unless its result is 0; then
        // "data" as an object ("c" ignored), anything else as an empty one.
        AnswerObject,
        // "data" is not read.
        NoPayload,
    };

    explicit PushPayloadSink(Rule rule)
        : m_rule(rule)
    {
    }

    Rule rule() const { return m_rule; }

    // Before the values of a payload.
    void start();
    // Whether the payload was an object or an array, whether it was the one
    // the rule takes, and how many members or elements it had. Only the
    // values of the one the rule takes reach value().
    bool rootIsContainer() const { return m_rootIsContainer; }
    bool rootIsWanted() const { return m_rootIsWanted; }
    std::size_t rootEntries() const { return m_rootEntries; }
    // The payload was taken: what its pass noted goes into the message.
    virtual void commit() = 0;

    bool null() override;
    bool boolean(bool value) override;
    bool number(double value) override;
    bool string(std::string_view text) override;
    bool startObject() override;
    bool endObject() override;
    bool startArray() override;
    bool endArray() override;

protected:
    using Value = PushValueReader::Value;

    // A member (under its key) or an element (an empty key) of a container
    // at depth - 1; the payload's own members lie at depth 1. An object or an
    // array comes as a value of that type, its members at depth + 1 after
    // it, then closed(depth).
    virtual void value(int depth, std::string_view key, const Value &value) = 0;
    virtual void closed(int depth) { static_cast<void>(depth); }

private:
    bool take(const Value &value);
    bool open(Value::Type type);
    bool close();

    const Rule m_rule;
    // How many containers are open, and which of them are objects.
    int m_depth = 0;
    std::bitset<JsonReader::maxDepth + 1> m_objects;
    bool m_rootIsContainer = false;
    bool m_rootIsWanted = false;
    std::size_t m_rootEntries = 0;
};
