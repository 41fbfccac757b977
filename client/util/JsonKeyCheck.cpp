#include "util/JsonKeyCheck.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <string>

namespace {

// Objects with more keys than this are sorted by hash to find a repeat;
// smaller ones are compared pair by pair.
constexpr std::size_t pairwiseLimit = 8;

// SipHash-1-3 of a key's UTF-16 units under a key drawn once per process.
// Keys that share a hash are compared pair by pair, so a hash anyone can
// compute lets a server send a thousand keys of one hash in every object and
// make the check quadratic; with a secret key of 128 random bits no one can
// choose keys that collide. Each unit goes in as the one to three bytes of
// its UTF-8 form (a lone surrogate too): one byte for ASCII, nearly every
// key a server sends, and the same bytes whatever escapes spelled the unit.
class KeyHasher
{
public:
    KeyHasher()
    {
        static const Secret secret = drawSecret();
        m_v0 = secret.k0 ^ 0x736f6d6570736575ull;
        m_v1 = secret.k1 ^ 0x646f72616e646f6dull;
        m_v2 = secret.k0 ^ 0x6c7967656e657261ull;
        m_v3 = secret.k1 ^ 0x7465646279746573ull;
    }

    void addAscii(unsigned char byte)
    {
        m_block |= std::uint64_t(byte) << (8 * (m_bytes & 7));
        if ((++m_bytes & 7) == 0) {
            compress(m_block);
            m_block = 0;
        }
    }

    // A run of ASCII at the start of a key, eight bytes a block.
    void addAsciiRun(const char *begin, const char *end)
    {
        for (; end - begin >= 8 && (m_bytes & 7) == 0; begin += 8, m_bytes += 8)
            compress(qFromLittleEndian<std::uint64_t>(begin));
        for (; begin < end; ++begin)
            addAscii(static_cast<unsigned char>(*begin));
    }

    void addUnit(std::uint16_t unit)
    {
        if (unit < 0x80) {
            addAscii(static_cast<unsigned char>(unit));
        } else if (unit < 0x800) {
            addAscii(static_cast<unsigned char>(0xC0 | (unit >> 6)));
            addAscii(static_cast<unsigned char>(0x80 | (unit & 0x3F)));
        } else {
            addAscii(static_cast<unsigned char>(0xE0 | (unit >> 12)));
            addAscii(static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F)));
            addAscii(static_cast<unsigned char>(0x80 | (unit & 0x3F)));
        }
    }

    std::uint64_t finish()
    {
        compress(m_block | (m_bytes << 56));
        m_v2 ^= 0xff;
        round();
        round();
        round();
        return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
    }

private:
    struct Secret
    {
        std::uint64_t k0;
        std::uint64_t k1;
    };

    static Secret drawSecret()
    {
        QRandomGenerator *system = QRandomGenerator::system();
        return {system->generate64(), system->generate64()};
    }

    static std::uint64_t rotl(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

    void round()
    {
        m_v0 += m_v1;
        m_v1 = rotl(m_v1, 13) ^ m_v0;
        m_v0 = rotl(m_v0, 32);
        m_v2 += m_v3;
        m_v3 = rotl(m_v3, 16) ^ m_v2;
        m_v0 += m_v3;
        m_v3 = rotl(m_v3, 21) ^ m_v0;
        m_v2 += m_v1;
        m_v1 = rotl(m_v1, 17) ^ m_v2;
        m_v2 = rotl(m_v2, 32);
    }

    void compress(std::uint64_t block)
    {
        m_v3 ^= block;
        round();
        m_v0 ^= block;
    }

    std::uint64_t m_v0;
    std::uint64_t m_v1;
    std::uint64_t m_v2;
    std::uint64_t m_v3;
    std::uint64_t m_block = 0;
    std::uint64_t m_bytes = 0;
};

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The UTF-16 units of a string's content between its quotes, escapes undone,
// one at a time. Stops with false at the closing quote or at anything that
// is not valid JSON string content (a control character, a bad escape,
// malformed UTF-8); `failed` tells the two apart.
struct Utf16Units
{
    const char *p;
    const char *end;
    std::uint16_t low = 0;
    bool failed = false;

    bool next(std::uint16_t &unit)
    {
        if (low != 0) {
            unit = low;
            low = 0;
            return true;
        }
        if (p >= end)
            return fail();
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            return false;
        if (c < 0x20)
            return fail();
        if (c == '\\')
            return escape(unit);
        if (c < 0x80) {
            unit = c;
            ++p;
            return true;
        }
        return utf8(c, unit);
    }

    bool fail()
    {
        failed = true;
        return false;
    }

    bool escape(std::uint16_t &unit)
    {
        if (end - p < 2)
            return fail();
        const char kind = p[1];
        p += 2;
        switch (kind) {
        case '"': unit = '"'; return true;
        case '\\': unit = '\\'; return true;
        case '/': unit = '/'; return true;
        case 'b': unit = '\b'; return true;
        case 'f': unit = '\f'; return true;
        case 'n': unit = '\n'; return true;
        case 'r': unit = '\r'; return true;
        case 't': unit = '\t'; return true;
        case 'u': break;
        default: return fail();
        }
        if (end - p < 4)
            return fail();
        const int value = JsonKeyCheck::hexQuad(p);
        if (value < 0)
            return fail();
        p += 4;
        unit = std::uint16_t(value);
        return true;
    }

    bool utf8(unsigned char lead, std::uint16_t &unit)
    {
        int extra = 0;
        std::uint32_t code = 0;
        unsigned char lowest = 0x80;
        unsigned char highest = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
            // Overlong forms and UTF-16 surrogates are not UTF-8.
            if (lead == 0xE0)
                lowest = 0xA0;
            else if (lead == 0xED)
                highest = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                lowest = 0x90;
            else if (lead == 0xF4)
                highest = 0x8F;
        } else {
            return fail();
        }
        if (end - p <= extra)
            return fail();
        const auto second = static_cast<unsigned char>(p[1]);
        if (second < lowest || second > highest)
            return fail();
        for (int i = 1; i <= extra; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (!isContinuation(c))
                return fail();
            code = (code << 6) | (c & 0x3F);
        }
        p += extra + 1;
        if (code < 0x10000) {
            unit = std::uint16_t(code);
        } else {
            code -= 0x10000;
            unit = std::uint16_t(0xD800 + (code >> 10));
            low = std::uint16_t(0xDC00 + (code & 0x3FF));
        }
        return true;
    }
};

} // namespace

JsonKeyCheck::Result JsonKeyCheck::checkOnce(const QByteArray &text)
{
    JsonKeyCheck checker;
    return checker.check(text);
}

JsonKeyCheck::DocumentRead JsonKeyCheck::readDocument(const QByteArray &text, QJsonDocument &document,
                                                      const Budget &budget)
{
    // One checker per thread keeps its scratch space from text to text.
    thread_local JsonKeyCheck checker;
    switch (checker.check(text, budget)) {
    case UniqueKeys:
        break;
    case RepeatedKey:
        return DocumentRepeatedKey;
    case Malformed:
        return DocumentMalformed;
    case TooManyItems:
        return DocumentTooManyItems;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return DocumentMalformed;
    return DocumentParsed;
}

JsonKeyCheck::Result JsonKeyCheck::check(const char *text, std::size_t size, const Budget &budget)
{
    const Result result = scan(text, size, budget);
    // A huge object's keys would otherwise stay with the thread for good.
    if (m_keys.capacity() > keptScratchKeys)
        std::vector<Key>().swap(m_keys);
    return result;
}

JsonKeyCheck::Result JsonKeyCheck::scan(const char *text, std::size_t size, const Budget &budget)
{
    m_text = text;
    m_size = size;
    m_keys.clear();
    m_levels.clear();
    m_textComparisons = 0;
    std::size_t items = 0;
    std::size_t containers = 0;

    std::size_t pos = 0;
    // Qt's parser skips a UTF-8 byte-order mark.
    if (m_size >= 3 && m_text[0] == '\xEF' && m_text[1] == '\xBB' && m_text[2] == '\xBF')
        pos = 3;
    skipSpace(pos);
    // Each turn reads one value, then the separators up to the next value.
    for (;;) {
        if (pos >= m_size)
            return Malformed;
        if (++items > budget.items)
            return TooManyItems;
        const char c = m_text[pos];
        bool opened = false;
        if (c == '{' || c == '[') {
            if (m_levels.size() >= std::size_t(maxDepth))
                return Malformed;
            if (++containers > budget.containers)
                return TooManyItems;
            m_levels.push_back({c == '{', m_keys.size()});
            ++pos;
            skipSpace(pos);
            opened = pos < m_size && m_text[pos] != (c == '{' ? '}' : ']');
        } else if (c == '"') {
            if (!scanString(pos, nullptr))
                return Malformed;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            if (!scanNumber(pos))
                return Malformed;
        } else if (!scanLiteral(pos)) {
            return Malformed;
        }

        // Separators: close what ends here, then either a comma leads to the
        // next value or the text ends after the outermost value.
        if (!opened) {
            for (;;) {
                skipSpace(pos);
                if (m_levels.empty()) {
                    skipSpace(pos);
                    return pos == m_size ? UniqueKeys : Malformed;
                }
                if (pos >= m_size)
                    return Malformed;
                const Level level = m_levels.back();
                const char next = m_text[pos];
                if (next == (level.object ? '}' : ']')) {
                    ++pos;
                    m_levels.pop_back();
                    if (level.object && closeObjectRepeats(level.firstKey))
                        return RepeatedKey;
                    continue;
                }
                if (next != ',')
                    return Malformed;
                ++pos;
                skipSpace(pos);
                break;
            }
        }

        // An object member starts with its key and a colon.
        if (m_levels.back().object) {
            if (pos >= m_size || m_text[pos] != '"')
                return Malformed;
            Key key{};
            if (!scanString(pos, &key))
                return Malformed;
            if (++items > budget.items || m_keys.size() - m_levels.back().firstKey >= budget.objectKeys)
                return TooManyItems;
            m_keys.push_back(key);
            skipSpace(pos);
            if (pos >= m_size || m_text[pos] != ':')
                return Malformed;
            ++pos;
        }
        skipSpace(pos);
    }
}

void JsonKeyCheck::skipSpace(std::size_t &pos) const
{
    while (pos < m_size) {
        const char c = m_text[pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++pos;
    }
}

bool JsonKeyCheck::scanString(std::size_t &pos, Key *key)
{
    const std::size_t begin = pos + 1;
    std::size_t at = begin;
    if (!key) {
        // A value's content is only checked for its grammar; its UTF-8 is
        // Qt's to judge.
        while (at < m_size) {
            const auto c = static_cast<unsigned char>(m_text[at]);
            if (c == '"') {
                pos = at + 1;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                Utf16Units units{m_text + at, m_text + m_size};
                std::uint16_t unit = 0;
                if (!units.escape(unit))
                    return false;
                at = std::size_t(units.p - m_text);
                continue;
            }
            ++at;
        }
        return false;
    }

    // Printable ASCII, nearly every key a server sends, is its own UTF-16
    // units.
    const char *p = m_text + begin;
    const char *const end = m_text + m_size;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            break;
    }
    KeyHasher hasher;
    hasher.addAsciiRun(m_text + begin, p);
    Utf16Units units{p, end};
    std::uint16_t unit = 0;
    while (units.next(unit))
        hasher.addUnit(unit);
    if (units.failed)
        return false;
    key->hash = hasher.finish();
    key->begin = begin;
    key->end = std::size_t(units.p - m_text);
    pos = key->end + 1;
    return true;
}

bool JsonKeyCheck::scanNumber(std::size_t &pos) const
{
    auto digits = [this](std::size_t &at) {
        const std::size_t start = at;
        while (at < m_size && m_text[at] >= '0' && m_text[at] <= '9')
            ++at;
        return at > start;
    };
    std::size_t at = pos;
    if (m_text[at] == '-')
        ++at;
    if (at < m_size && m_text[at] == '0') {
        ++at;
    } else if (!digits(at)) {
        return false;
    }
    if (at < m_size && m_text[at] == '.') {
        ++at;
        if (!digits(at))
            return false;
    }
    if (at < m_size && (m_text[at] == 'e' || m_text[at] == 'E')) {
        ++at;
        if (at < m_size && (m_text[at] == '+' || m_text[at] == '-'))
            ++at;
        if (!digits(at))
            return false;
    }
    pos = at;
    return true;
}

bool JsonKeyCheck::scanLiteral(std::size_t &pos) const
{
    for (const char *word : {"true", "false", "null"}) {
        const std::size_t length = std::char_traits<char>::length(word);
        if (m_size - pos >= length && std::equal(word, word + length, m_text + pos)) {
            pos += length;
            return true;
        }
    }
    return false;
}

bool JsonKeyCheck::sameKey(const Key &a, const Key &b)
{
    if (a.hash != b.hash)
        return false;
    ++m_textComparisons;
    // Same raw bytes are the same key; otherwise unescape both.
    if (a.end - a.begin == b.end - b.begin
        && std::equal(m_text + a.begin, m_text + a.end, m_text + b.begin))
        return true;
    Utf16Units left{m_text + a.begin, m_text + a.end + 1};
    Utf16Units right{m_text + b.begin, m_text + b.end + 1};
    std::uint16_t l = 0;
    std::uint16_t r = 0;
    for (;;) {
        const bool moreLeft = left.next(l);
        const bool moreRight = right.next(r);
        if (moreLeft != moreRight)
            return false;
        if (!moreLeft)
            return true;
        if (l != r)
            return false;
    }
}

bool JsonKeyCheck::closeObjectRepeats(std::size_t firstKey)
{
    const auto first = m_keys.begin() + std::ptrdiff_t(firstKey);
    const auto last = m_keys.end();
    bool repeated = false;
    if (std::size_t(last - first) <= pairwiseLimit) {
        for (auto a = first; a != last && !repeated; ++a) {
            for (auto b = a + 1; b != last && !repeated; ++b)
                repeated = sameKey(*a, *b);
        }
    } else {
        std::sort(first, last, [](const Key &a, const Key &b) { return a.hash < b.hash; });
        for (auto a = first; a != last && !repeated; ++a) {
            for (auto b = a + 1; b != last && b->hash == a->hash && !repeated; ++b)
                repeated = sameKey(*a, *b);
        }
    }
    m_keys.erase(first, last);
    return repeated;
}

int JsonKeyCheck::hexQuad(const char *p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}
