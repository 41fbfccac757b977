#include "util/JsonReader.h"

#include "util/JsonTreeBuilder.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace json = boost::json;

// Texts that do not lie in the text read, kept until the pass ends: the
// parser unescapes a string into a buffer of its own, which it reuses once
// the string is handed on.
class KeptTexts
{
public:
    // A first block of this size stays from pass to pass while a pass
    // needs no more; a pass that needed more gives all its blocks back.
    static constexpr std::size_t firstBlock = 4096;

    std::string_view keep(std::string_view text)
    {
        if (m_blocks.empty() || text.size() > m_room - m_used) {
            const std::size_t size = std::max(text.size(), m_blocks.empty() ? firstBlock : 2 * m_room);
            m_blocks.emplace_back(new char[size]);
            m_room = size;
            m_used = 0;
        }
        char *at = m_blocks.back().get() + m_used;
        std::memcpy(at, text.data(), text.size());
        m_used += text.size();
        return std::string_view(at, text.size());
    }

    void clear()
    {
        if (m_blocks.size() > 1 || m_room > firstBlock) {
            m_blocks.clear();
            m_room = 0;
        }
        m_used = 0;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_room = 0;
    std::size_t m_used = 0;
};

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

// Most numbers of the servers are short decimals (3561, 0.2, -7.25). One of
// at most 15 digits and no exponent is the quotient of two doubles that hold
// their values exactly (its digits, below 2^53, and a power of ten), which
// the division rounds to the nearest double: the value std::from_chars
// gives, at a fraction of its cost.
std::optional<double> shortDecimal(std::string_view text)
{
    static constexpr std::size_t maxDigits = 15;
    static constexpr double powersOfTen[maxDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char *p = text.data();
    const char *const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    // Digits and a point; a longer text has too many digits.
    const std::size_t length = std::size_t(end - p);
    if (length > maxDigits + 1)
        return std::nullopt;
    std::uint64_t digits = 0;
    const char *point = nullptr;
    for (; p < end; ++p) {
        const unsigned digit = unsigned(*p - '0');
        if (digit < 10) {
            digits = digits * 10 + digit;
            continue;
        }
        if (*p != '.' || point)
            return std::nullopt;
        point = p;
    }
    if (length - (point != nullptr) > maxDigits)
        return std::nullopt;
    const double value = double(digits) / powersOfTen[point ? end - point - 1 : 0];
    return negative ? -value : value;
}

} // namespace

struct JsonReader::Scratch
{
    KeptTexts kept;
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
           KeptTexts &kept, std::string &pieces, JsonReader::Sink &sink)
        : m_text(text)
        , m_end(text + size)
        , m_budget(budget)
        , m_keys(keys)
        , m_kept(kept)
        , m_pieces(pieces)
        , m_sink(sink)
    {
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
    bool on_object_end(std::size_t, json::error_code &ec)
    {
        --m_depth;
        if (m_keys.closeObjectRepeats())
            return refuse(JsonReader::RepeatedKey, ec);
        return pass(m_sink.endObject(), ec);
    }
    bool on_array_begin(json::error_code &ec) { return open(ec) && pass(m_sink.startArray(), ec); }
    bool on_array_end(std::size_t, json::error_code &ec)
    {
        --m_depth;
        return pass(m_sink.endArray(), ec);
    }

    bool on_key_part(json::string_view piece, std::size_t, json::error_code &) { return gather(piece); }
    bool on_key(json::string_view last, std::size_t, json::error_code &ec)
    {
        if (++m_items > m_budget.items || m_keys.innermostKeys() >= m_budget.objectKeys)
            return refuse(JsonReader::TooManyItems, ec);
        const std::string_view key = whole(last);
        m_keys.addKey(key);
        return pass(m_sink.key(key), ec);
    }
    bool on_string_part(json::string_view piece, std::size_t, json::error_code &) { return gather(piece); }
    bool on_string(json::string_view last, std::size_t, json::error_code &ec)
    {
        return item(ec) && pass(m_sink.string(whole(last)), ec);
    }
    bool on_number_part(json::string_view piece, json::error_code &) { return gather(piece); }
    // The parser's value is not taken: see numberValue(). A number without a
    // fraction or an exponent that fits 64 bits is within a double's range.
    bool on_int64(std::int64_t, json::string_view last, json::error_code &ec) { return number(last, false, ec); }
    bool on_uint64(std::uint64_t, json::string_view last, json::error_code &ec) { return number(last, false, ec); }
    bool on_double(double, json::string_view last, json::error_code &ec) { return number(last, true, ec); }
    bool on_bool(bool value, json::error_code &ec) { return item(ec) && pass(m_sink.boolean(value), ec); }
    bool on_null(json::error_code &ec) { return item(ec) && pass(m_sink.null(), ec); }
    // Comments are not JSON: the parser refuses them before any reaches here.
    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }

private:
    bool number(json::string_view last, bool mayBeOutOfRange, json::error_code &ec)
    {
        const std::string_view text = whole(last);
        if (mayBeOutOfRange && outOfRange(text))
            return refuse(JsonReader::Malformed, ec);
        return item(ec) && pass(m_sink.number(text), ec);
    }

    bool gather(json::string_view piece)
    {
        m_pieces.append(piece.data(), piece.size());
        return true;
    }

    // The whole text of a string, key or number whose last piece this is,
    // where it stays until the pass ends: most lie whole in the text.
    std::string_view whole(json::string_view last)
    {
        const std::string_view piece(last.data(), last.size());
        if (m_pieces.empty() && piece.data() >= m_text && piece.data() + piece.size() <= m_end)
            return piece;
        return kept(piece);
    }

    std::string_view kept(std::string_view last)
    {
        if (m_pieces.empty())
            return last.empty() ? last : m_kept.keep(last);
        m_pieces.append(last);
        const std::string_view text = m_kept.keep(m_pieces);
        m_pieces.clear();
        return text;
    }

    bool item(json::error_code &ec)
    {
        if (++m_items > m_budget.items)
            return refuse(JsonReader::TooManyItems, ec);
        return true;
    }

    // Nesting beyond maxDepth is the parser's own refusal, before this.
    bool open(json::error_code &ec)
    {
        if (!item(ec))
            return false;
        if (++m_containers > m_budget.containers || m_depth >= m_budget.depth)
            return refuse(JsonReader::TooManyItems, ec);
        ++m_depth;
        return true;
    }

    bool pass(bool goOn, json::error_code &ec) { return goOn || refuse(JsonReader::Stopped, ec); }

    bool refuse(JsonReader::Result result, json::error_code &ec)
    {
        m_refusal = result;
        ec = json::error::exception;
        return false;
    }

    const char *const m_text;
    const char *const m_end;
    const JsonReader::Budget &m_budget;
    JsonKeyRepeats &m_keys;
    KeptTexts &m_kept;
    std::string &m_pieces;
    JsonReader::Sink &m_sink;
    JsonReader::Result m_refusal = JsonReader::Malformed;
    std::size_t m_items = 0;
    std::size_t m_containers = 0;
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
    m_keys.clear();
    m_scratch->pieces.clear();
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
    if (m_scratch->pieces.capacity() > KeptTexts::firstBlock)
        std::string().swap(m_scratch->pieces);
    return result;
}

double JsonReader::numberValue(std::string_view text)
{
    if (const std::optional<double> value = shortDecimal(text))
        return *value;
    // The pass hands on no number beyond a double.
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
