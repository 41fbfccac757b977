#include "util/JsonReader.h"

#include "platform/HugePages.h"

#include <QJsonParseError>
#include <QtAlgorithms>
#include <QtEndian>

#include <rapidjson/reader.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

bool isPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// The length of the run of plain ASCII in a string that starts at `from`
// (no quote, backslash or control character: the reader takes those itself),
// read eight bytes a step.
std::size_t plainRun(const char *from, const char *end)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const char *p = from + 1;
    for (; end - p >= 8; p += 8) {
        // The first byte lowest, as the count of trailing zeros needs.
        const std::uint64_t word = qFromLittleEndian<std::uint64_t>(p);
        const std::uint64_t quote = word ^ (ones * '"');
        const std::uint64_t backslash = word ^ (ones * '\\');
        // The high bit of each byte that is a quote or a backslash, below
        // 0x20 or beyond ASCII; exact for the first such byte (a borrow only
        // marks bytes after it), which is all that is read.
        const std::uint64_t found
            = (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((word - ones * 0x20) & ~word) | word)
              & highs;
        if (found != 0)
            return std::size_t(p - from) + qCountTrailingZeroBits(found) / 8;
    }
    while (p < end && isPlain(static_cast<unsigned char>(*p)))
        ++p;
    return std::size_t(p - from);
}

// A text read in place, whose end is known: RapidJSON's in-place stream but
// for the end, which a NUL byte after the text marks for the reader and the
// length for the runs of plain text.
class InPlaceStream
{
public:
    using Ch = char;

    InPlaceStream(char *text, std::size_t size)
        : m_src(text)
        , m_head(text)
        , m_end(text + size)
    {
    }

    Ch Peek() const { return *m_src; }
    Ch Take() { return *m_src++; }
    std::size_t Tell() const { return std::size_t(m_src - m_head); }

    void Put(Ch c) { *m_dst++ = c; }
    Ch *PutBegin() { return m_dst = m_src; }
    std::size_t PutEnd(Ch *begin) const { return std::size_t(m_dst - begin); }
    void Flush() {}
    Ch *Push(std::size_t count)
    {
        Ch *begin = m_dst;
        m_dst += count;
        return begin;
    }
    void Pop(std::size_t count) { m_dst -= count; }

    // Takes the run of plain text that starts here and puts it where the
    // unescaped string goes on.
    void takePlainRun()
    {
        const std::size_t length = plainRun(m_src, m_end);
        if (m_dst != m_src)
            std::memmove(m_dst, m_src, length);
        m_dst += length;
        m_src += length;
    }

private:
    char *m_src;
    char *m_dst = nullptr;
    char *m_head;
    const char *m_end;
};

// A text read where it lies and left as it is: the reader unescapes each
// string into its own scratch space. Costs no copy of the text, whose pages
// a large copy would first have to be given.
class TextStream
{
public:
    using Ch = char;

    TextStream(const char *text, std::size_t size)
        : m_src(text)
        , m_head(text)
        , m_end(text + size)
    {
    }

    Ch Peek() const { return m_src < m_end ? *m_src : '\0'; }
    Ch Take() { return m_src < m_end ? *m_src++ : '\0'; }
    std::size_t Tell() const { return std::size_t(m_src - m_head); }

    // Takes the run of plain text that starts here into the reader's
    // scratch space.
    template <class OutputStream>
    void takePlainRun(OutputStream &os)
    {
        const std::size_t length = plainRun(m_src, m_end);
        std::memcpy(os.Push(rapidjson::SizeType(length)), m_src, length);
        m_src += length;
    }

    // Never written: the reader's in-place branch, built though never run.
    Ch *PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch *) { return 0; }
    Ch *Push(std::size_t) { return nullptr; }
    void Pop(std::size_t) {}

private:
    const char *m_src;
    const char *m_head;
    const char *m_end;
};

} // namespace

// The reader works on a copy of the stream's position and writes it back.
template <>
struct rapidjson::StreamTraits<InPlaceStream>
{
    enum { copyOptimization = 1 };
};

template <>
struct rapidjson::StreamTraits<TextStream>
{
    enum { copyOptimization = 1 };
};

namespace {

// UTF-8 as RapidJSON checks it, plain ASCII taken a run at a time: checked
// one character a call, it cost the pass a third of its time.
struct CheckedUtf8 : rapidjson::UTF8<char>
{
    template <class InputStream, class OutputStream>
    static bool Validate(InputStream &is, OutputStream &os)
    {
        return rapidjson::UTF8<char>::Validate(is, os);
    }
    static bool Validate(InPlaceStream &is, InPlaceStream &os)
    {
        if (static_cast<unsigned char>(is.Peek()) < 0x80) {
            is.takePlainRun();
            return true;
        }
        return rapidjson::UTF8<char>::Validate(is, os);
    }
    template <class OutputStream>
    static bool Validate(TextStream &is, OutputStream &os)
    {
        if (static_cast<unsigned char>(is.Peek()) < 0x80) {
            is.takePlainRun(os);
            return true;
        }
        return rapidjson::UTF8<char>::Validate(is, os);
    }
};

using Reader = rapidjson::GenericReader<CheckedUtf8, CheckedUtf8>;

// Numbers reach the sink as text: converting only the numbers a reader keeps
// is cheaper than converting all of them, and std::from_chars gives the
// nearest double where RapidJSON's fast path may be a unit off.
// Recursive: the pass refuses nesting beyond maxDepth before it goes deeper.
constexpr unsigned textFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag
                               | rapidjson::kParseStopWhenDoneFlag;
constexpr unsigned inPlaceFlags = textFlags | rapidjson::kParseInsituFlag;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether a number beyond a double is written, too large or too small but
// not 0: Qt's parser refuses it. Only a number with an exponent or some
// three hundred digits can be.
bool outOfRange(std::string_view text)
{
    const auto converted = [text] {
        double value = 0.0;
        return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range;
    };
    if (text.size() >= 300)
        return converted();
    for (const char c : text) {
        if ((c | 0x20) == 'e')
            return converted();
    }
    return false;
}

// The sink of a pass that only checks its text, whose calls cost nothing.
struct NoSink
{
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number(std::string_view) { return true; }
    bool string(std::string_view) { return true; }
    bool key(std::string_view) { return true; }
    bool startObject() { return true; }
    bool endObject() { return true; }
    bool startArray() { return true; }
    bool endArray() { return true; }
};

// RapidJSON's handler: counts the budget, checks repeated keys and hands
// every value on.
template <class PassSink>
class Pass
{
public:
    Pass(const JsonReader::Budget &budget, JsonKeyRepeats &keys, PassSink &sink)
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
    // Copied: the key lies in the reader's scratch space, not in the text.
    bool Key(const char *text, rapidjson::SizeType length, bool copied)
    {
        if (++m_items > m_budget.items || m_keys.innermostKeys() >= m_budget.objectKeys)
            return refuse(JsonReader::TooManyItems);
        const std::string_view key(text, length);
        if (copied)
            m_keys.addPassingKey(key);
        else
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
    PassSink &m_sink;
    JsonReader::Result m_refusal = JsonReader::Malformed;
    std::size_t m_items = 0;
    std::size_t m_containers = 0;
    std::size_t m_depth = 0;
};

} // namespace

struct JsonReader::Parser
{
    Reader reader;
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

template <class Stream, class Text, class PassSink>
JsonReader::Result JsonReader::pass(Text *text, std::size_t size, const Budget &budget, PassSink &sink)
{
    std::size_t start = 0;
    if (size >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF')
        start = 3;
    m_keys.clear();
    Pass<PassSink> pass(budget, m_keys, sink);
    Stream stream(text + start, size - start);
    Reader &reader = m_parser->reader;
    constexpr unsigned flags = std::is_same_v<Stream, InPlaceStream> ? inPlaceFlags : textFlags;
    const bool parsed = !reader.Parse<flags>(stream, pass).IsError();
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

char *JsonReader::copyOf(const char *text, std::size_t size)
{
    if (size + 1 > m_copyRoom) {
        m_copy.reset(new char[size + 1]);
        m_copyRoom = size + 1;
        HugePages::advise(m_copy.get(), m_copyRoom);
    }
    std::memcpy(m_copy.get(), text, size);
    m_copy[size] = '\0';
    return m_copy.get();
}

void JsonReader::trimCopy()
{
    if (m_copyRoom > keptCopyBytes) {
        m_copy.reset();
        m_copyRoom = 0;
    }
}

JsonReader::Result JsonReader::read(const char *text, std::size_t size, const Budget &budget, Sink &sink)
{
    const Result result = pass<InPlaceStream>(copyOf(text, size), size, budget, sink);
    trimCopy();
    return result;
}

JsonReader::Result JsonReader::readInPlace(QByteArray &text, const Budget &budget, Sink &sink)
{
    // QByteArray keeps a NUL byte after its bytes.
    return pass<InPlaceStream>(text.data(), std::size_t(text.size()), budget, sink);
}

JsonReader::Result JsonReader::check(const QByteArray &text, const Budget &budget)
{
    NoSink sink;
    const std::size_t size = std::size_t(text.size());
    if (size >= keptCopyBytes)
        return pass<TextStream>(text.constData(), size, budget, sink);
    // Reading in place costs fewer steps than copying each string aside.
    return pass<InPlaceStream>(copyOf(text.constData(), size), size, budget, sink);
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
    switch (ofThisThread().check(text, budget)) {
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
    QJsonParseError error;
    document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return DocumentMalformed;
    return DocumentParsed;
}
