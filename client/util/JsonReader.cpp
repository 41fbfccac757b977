#include "util/JsonReader.h"

#include "util/JsonTreeBuilder.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>

namespace {

// Numbers reach the sink as text: converting only the numbers a reader keeps
// is cheaper than converting all of them, and std::from_chars gives the
// nearest double where RapidJSON's fast path may be a unit off.
// Recursive: the pass refuses nesting beyond maxDepth before it goes deeper.
constexpr unsigned parseFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag
                                | rapidjson::kParseStopWhenDoneFlag;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether a number beyond a double is written, too large or too small but
// not 0: Qt's parser refuses it. Only a number with an exponent or some
// three hundred digits can be.
bool outOfRange(std::string_view text)
{
    bool exponent = false;
    for (const char c : text)
        exponent = exponent || c == 'e' || c == 'E';
    if (!exponent && text.size() < 300)
        return false;
    double value = 0.0;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range;
}

// RapidJSON's handler: counts the budget, checks repeated keys and hands
// every value on.
class Pass
{
public:
    Pass(const JsonReader::Budget &budget, JsonKeyRepeats &keys, JsonReader::Sink &sink)
        : m_budget(budget)
        , m_keys(keys)
        , m_sink(sink)
    {
    }

    JsonReader::Result refusal() const { return m_refusal; }

    bool Null() { return item() && pass(m_sink.null()); }
    bool Bool(bool value) { return item() && pass(m_sink.boolean(value)); }
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        const std::string_view number(text, length);
        if (outOfRange(number))
            return refuse(JsonReader::Malformed);
        return item() && pass(m_sink.number(number));
    }
    // Not called while numbers come as text.
    bool Int(int) { return refuse(JsonReader::Malformed); }
    bool Uint(unsigned) { return refuse(JsonReader::Malformed); }
    bool Int64(std::int64_t) { return refuse(JsonReader::Malformed); }
    bool Uint64(std::uint64_t) { return refuse(JsonReader::Malformed); }
    bool Double(double) { return refuse(JsonReader::Malformed); }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        return item() && pass(m_sink.string(std::string_view(text, length)));
    }
    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        if (++m_items > m_budget.items || m_keys.innermostKeys() >= m_budget.objectKeys)
            return refuse(JsonReader::TooManyItems);
        const std::string_view key(text, length);
        m_keys.addKey(key);
        return pass(m_sink.key(key));
    }
    bool StartObject()
    {
        if (!open())
            return false;
        m_keys.openObject();
        return pass(m_sink.startObject());
    }
    bool EndObject(rapidjson::SizeType)
    {
        --m_depth;
        if (m_keys.closeObjectRepeats())
            return refuse(JsonReader::RepeatedKey);
        return pass(m_sink.endObject());
    }
    bool StartArray() { return open() && pass(m_sink.startArray()); }
    bool EndArray(rapidjson::SizeType)
    {
        --m_depth;
        return pass(m_sink.endArray());
    }

private:
    bool item()
    {
        if (++m_items > m_budget.items)
            return refuse(JsonReader::TooManyItems);
        return true;
    }

    bool open()
    {
        if (!item())
            return false;
        if (m_depth >= std::size_t(JsonReader::maxDepth))
            return refuse(JsonReader::Malformed);
        if (++m_containers > m_budget.containers || m_depth >= m_budget.depth)
            return refuse(JsonReader::TooManyItems);
        ++m_depth;
        return true;
    }

    bool pass(bool goOn) { return goOn || refuse(JsonReader::Stopped); }

    bool refuse(JsonReader::Result result)
    {
        m_refusal = result;
        return false;
    }

    const JsonReader::Budget &m_budget;
    JsonKeyRepeats &m_keys;
    JsonReader::Sink &m_sink;
    JsonReader::Result m_refusal = JsonReader::Malformed;
    std::size_t m_items = 0;
    std::size_t m_containers = 0;
    std::size_t m_depth = 0;
};

} // namespace

struct JsonReader::Parser
{
    rapidjson::Reader reader;
};

JsonReader::JsonReader()
    : m_parser(std::make_unique<Parser>())
{
}

JsonReader::~JsonReader() = default;

JsonReader &JsonReader::ofThisThread()
{
    thread_local JsonReader reader;
    return reader;
}

JsonReader::Result JsonReader::read(const char *text, std::size_t size, const Budget &budget, Sink &sink)
{
    std::size_t start = 0;
    if (size >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF')
        start = 3;
    m_keys.clear();
    Pass pass(budget, m_keys, sink);
    rapidjson::MemoryStream stream(text + start, size - start);
    rapidjson::Reader &reader = m_parser->reader;
    const bool parsed = !reader.Parse<parseFlags>(stream, pass).IsError();
    m_keys.trim();
    if (!parsed)
        return reader.GetParseErrorCode() == rapidjson::kParseErrorTermination ? pass.refusal() : Malformed;
    // RapidJSON takes a NUL byte for the end of the text; only white space
    // may follow the value.
    for (std::size_t at = start + stream.Tell(); at < size; ++at) {
        if (!isSpace(text[at]))
            return Malformed;
    }
    return Read;
}

double JsonReader::numberValue(std::string_view text)
{
    // The pass hands on no number beyond a double.
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

JsonReader::DocumentRead JsonReader::readDocument(const QByteArray &text, QJsonDocument &document,
                                                  const Budget &budget)
{
    JsonTreeBuilder builder;
    switch (ofThisThread().read(text, budget, builder)) {
    case Read:
        break;
    case RepeatedKey:
        return DocumentRepeatedKey;
    case TooManyItems:
        return DocumentTooManyItems;
    case Malformed:
    case Stopped:
        return DocumentMalformed;
    }
    if (!builder.document(document))
        return DocumentMalformed;
    return DocumentParsed;
}
