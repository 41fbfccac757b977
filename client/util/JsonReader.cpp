#include "util/JsonReader.h"

#include "util/JsonKeptTexts.h"
#include "util/JsonTreeBuilder.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace json = boost::json;

// Where the parser's value of a number with a fraction or an exponent is the
// nearest double: Boost.JSON divides or multiplies its digits (exact below
// 2^53) by a power of ten (exact up to 1e22), one operation that rounds to
// the nearest double. A text of at most 16 bytes holds at most 15 digits
// besides its point or exponent; a value within [1e-7, 1e15) then needs a
// power of ten within 1e22 either way (a smaller one gives less than 1e-8,
// a larger one more than 1e22, however the operation rounds).
bool parserValueIsNearest(std::size_t textSize, double value)
{
    static constexpr std::size_t maxTextBytes = 16;
    const double magnitude = std::fabs(value);
    return textSize <= maxTextBytes && magnitude >= 1e-7 && magnitude < 1e15;
}

} // namespace

struct JsonReader::Scratch
{
    JsonKeptTexts kept;
    // The pieces of the string, key or number being read, when the parser
    // hands it in more than one.
    std::string pieces;
};

namespace {

// The parser's handler: counts the budget, checks repeated keys and hands
// every value on. A refusal of its own stops the parser with an error the
// parser passes through; which refusal it was is kept here.
class Events
{
public:
    // The budget is the limit; the parser's own stay out of its way.
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);

    Events(const char *text, std::size_t size, const JsonReader::Budget &budget, JsonKeyRepeats &keys,
           JsonKeptTexts &kept, std::string &pieces, JsonReader::Sink &sink)
        : m_text(text)
        , m_size(size)
        , m_inTextSize(size)
        , m_itemsLeft(left(budget.items))
        , m_containersLeft(left(budget.containers))
        , m_maxDepth(budget.depth)
        , m_keys(keys)
        , m_kept(kept)
        , m_pieces(pieces)
        , m_sink(sink)
    {
    }

    // A budget's count as a count down; an unlimited one (or one beyond
    // what any text holds) never goes below 0.
    static std::int64_t left(std::size_t count)
    {
        return std::int64_t(std::min<std::size_t>(count, std::size_t(INT64_MAX)));
    }

    // Malformed unless a refusal of the handler's own stopped the pass.
    JsonReader::Result refusal() const { return m_refusal; }

    bool on_document_begin(json::error_code &) { return true; }
    bool on_document_end(json::error_code &) { return true; }

    bool on_object_begin(json::error_code &ec)
    {
        if (!open(ec))
            return false;
        m_keys.openObject();
        return pass(m_sink.startObject(), ec);
    }
    // What comes after an object closes, or in an array that opens, is an
    // element until a key says otherwise.
    bool on_object_end(std::size_t, json::error_code &ec)
    {
        --m_depth;
        if (m_keys.closeObjectRepeats())
            return refuse(JsonReader::RepeatedKey, ec);
        const bool goOn = m_sink.endObject();
        m_sink.setMemberKey({});
        return pass(goOn, ec);
    }
    bool on_array_begin(json::error_code &ec)
    {
        if (!open(ec))
            return false;
        const bool goOn = m_sink.startArray();
        m_sink.setMemberKey({});
        return pass(goOn, ec);
    }
    bool on_array_end(std::size_t, json::error_code &ec)
    {
        --m_depth;
        return pass(m_sink.endArray(), ec);
    }

    bool on_key_part(json::string_view piece, std::size_t, json::error_code &) { return gather(piece); }
    // The handlers of keys, strings and numbers go inline into the parser's
    // loops, as do the bare parser's: a call and its registers for each of
    // them cost as much as what they do.
    [[gnu::always_inline]] bool on_key(json::string_view last, std::size_t, json::error_code &ec)
    {
        const std::string_view key = whole(last);
        if (--m_itemsLeft < 0 || !m_keys.addKey(key))
            return refuse(JsonReader::TooManyItems, ec);
        m_sink.setMemberKey(key);
        return true;
    }
    bool on_string_part(json::string_view piece, std::size_t, json::error_code &) { return gather(piece); }
    [[gnu::always_inline]] bool on_string(json::string_view last, std::size_t, json::error_code &ec)
    {
        return item(ec) && pass(m_sink.string(whole(last)), ec);
    }
    // The parser is handed the whole text at once: it hands a number in
    // pieces only where the text ends inside it, and the pass then fails.
    // A number it hands on whole lies in the text.
    bool on_number_part(json::string_view, json::error_code &) { return true; }
    // A whole number within 64 bits is its own nearest double; "-0" is the
    // integer 0 to the parser and negative zero to Qt's.
    [[gnu::always_inline]] bool on_int64(std::int64_t value, json::string_view text, json::error_code &ec)
    {
        if (value == 0 && text[0] == '-')
            return number(-0.0, ec);
        return number(double(value), ec);
    }
    bool on_uint64(std::uint64_t value, json::string_view, json::error_code &ec) { return number(double(value), ec); }
    [[gnu::always_inline]] bool on_double(double value, json::string_view text, json::error_code &ec)
    {
        if (parserValueIsNearest(text.size(), value))
            return number(value, ec);
        return exactNumber(text, ec);
    }
    bool on_bool(bool value, json::error_code &ec) { return item(ec) && pass(m_sink.boolean(value), ec); }
    bool on_null(json::error_code &ec) { return item(ec) && pass(m_sink.null(), ec); }
    // Comments are not JSON: the parser refuses them before any reaches here.
    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }

private:
    // A long number, or one that may lie beyond a double: read from its text.
    [[gnu::noinline]] bool exactNumber(json::string_view text, json::error_code &ec)
    {
        double exact = 0.0;
        if (std::from_chars(text.data(), text.data() + text.size(), exact).ec == std::errc::result_out_of_range)
            return refuse(JsonReader::Malformed, ec);
        return number(exact, ec);
    }

    bool number(double value, json::error_code &ec) { return item(ec) && pass(m_sink.number(value), ec); }

    // Out of the parser's loops: the pieces of a text with escapes are rare.
    [[gnu::noinline]] bool gather(json::string_view piece)
    {
        m_pieces.append(piece.data(), piece.size());
        m_pieced = true;
        m_inTextSize = 0;
        return true;
    }

    // The whole text of a string, key or number whose last piece this is,
    // where it stays until the pass ends: most lie whole in the text.
    std::string_view whole(json::string_view last)
    {
        const std::string_view piece(last.data(), last.size());
        // One that starts in the text lies whole in it: the parser hands on
        // a text without escapes where it lies, one with escapes from its
        // own buffer.
        if (std::uintptr_t(piece.data()) - std::uintptr_t(m_text) < m_inTextSize)
            return piece;
        return kept(piece);
    }

    [[gnu::noinline]] std::string_view kept(std::string_view last)
    {
        if (!m_pieced)
            return last.empty() ? last : m_kept.keep(last);
        m_pieces.append(last);
        const std::string_view text = m_kept.keep(m_pieces);
        dropPieces();
        return text;
    }

    [[gnu::noinline]] void dropPieces()
    {
        m_pieces.clear();
        m_pieced = false;
        m_inTextSize = m_size;
    }

    bool item(json::error_code &ec)
    {
        if (--m_itemsLeft < 0)
            return refuse(JsonReader::TooManyItems, ec);
        return true;
    }

    // Nesting beyond maxDepth is the parser's own refusal, before this.
    bool open(json::error_code &ec)
    {
        if (!item(ec))
            return false;
        if (--m_containersLeft < 0 || m_depth >= m_maxDepth)
            return refuse(JsonReader::TooManyItems, ec);
        ++m_depth;
        return true;
    }

    bool pass(bool goOn, json::error_code &ec) { return goOn || refuse(JsonReader::Stopped, ec); }

    // Out of the parser's loops, whose registers it would otherwise cost.
    [[gnu::noinline, gnu::cold]] bool refuse(JsonReader::Result result, json::error_code &ec)
    {
        m_refusal = result;
        ec = json::error::exception;
        return false;
    }

    const char *const m_text;
    const std::size_t m_size;
    // The text's size while no pieces are gathered, otherwise 0: the last
    // piece of a text lies in the text only when it is the whole text.
    std::size_t m_inTextSize;
    // What the budget leaves, counted down: below 0 is beyond it. A signed
    // count is one subtraction and a test of its sign for each value.
    std::int64_t m_itemsLeft;
    std::int64_t m_containersLeft;
    const std::size_t m_maxDepth;
    JsonKeyRepeats &m_keys;
    JsonKeptTexts &m_kept;
    std::string &m_pieces;
    // Whether m_pieces holds the first pieces of the text being read.
    bool m_pieced = false;
    JsonReader::Sink &m_sink;
    JsonReader::Result m_refusal = JsonReader::Malformed;
    std::size_t m_depth = 0;
};

json::parse_options strictOptions()
{
    json::parse_options options;
    options.max_depth = std::size_t(JsonReader::maxDepth);
    return options;
}

} // namespace

JsonReader::JsonReader()
    : m_scratch(std::make_unique<Scratch>())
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
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        start = 3;
    m_keys.clear(budget.objectKeys);
    m_scratch->pieces.clear();
    sink.setMemberKey({});
    json::basic_parser<Events> parser(strictOptions(), text + start, size - start, budget, m_keys, m_scratch->kept,
                                      m_scratch->pieces, sink);
    json::error_code error;
    // The whole text, with no more to come: the parser takes the value and
    // the white space after it, and stops where anything else begins.
    const std::size_t taken = parser.write_some(false, text + start, size - start, error);
    Result result = error ? parser.handler().refusal() : start + taken == size ? Read : Malformed;
    if (result == Read && !sink.end())
        result = Stopped;
    m_keys.trim();
    m_scratch->kept.clear();
    if (m_scratch->pieces.capacity() > JsonKeptTexts::firstBlock)
        std::string().swap(m_scratch->pieces);
    return result;
}

double JsonReader::numberValue(std::string_view text)
{
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

QString JsonReader::textOf(std::string_view text)
{
    QString converted = QString::fromUtf8(text.data(), int(text.size()));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        converted.prepend(QChar(0xFEFF));
    return converted;
}

bool JsonReader::isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

JsonReader::DocumentRead JsonReader::readDocument(const QByteArray &text, QJsonDocument &document,
                                                  const Budget &budget)
{
    JsonTreeBuilder tree;
    return readDocument(text, document, budget, tree);
}

JsonReader::DocumentRead JsonReader::readDocument(const QByteArray &text, QJsonDocument &document,
                                                  const Budget &budget, JsonTreeBuilder &tree)
{
    tree.expectText(std::size_t(text.size()));
    switch (ofThisThread().read(text, budget, tree)) {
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
    return tree.take(document) ? DocumentParsed : DocumentMalformed;
}
