#pragma once

#include <QByteArray>

#include <cstddef>

// The market-data servers' base64: the standard alphabet, padded or not,
// perhaps broken into lines as MIME writes it ("\r\n" or "\n" anywhere). Any
// other character, a "=" anywhere but in the last one or two places of a
// text whose length is a multiple of four, or a lone last character (six bits
// of no byte) is refused, never skipped: an error text in place of the data
// would otherwise decode to a few bytes of nothing.
//
// Decoded by OpenSSL's base64 decoder, several times faster than Qt's, into
// room allocated once, from the text where it lies: a text may come in
// pieces (as Qt's JSON types hand a string out, see JsonStringBytes), and
// only the lines of a text in lines are copied aside, a block at a time.
class Base64Text
{
public:
    // Decodes into `decoded`, made room for what `maxChars` characters of
    // text decode to at most.
    Base64Text(QByteArray &decoded, std::size_t maxChars);
    Base64Text(const Base64Text &) = delete;
    Base64Text &operator=(const Base64Text &) = delete;

    // The next piece of the text, of any length.
    void feed(const char *text, std::size_t size);
    // False when the text is refused; `decoded` is then empty.
    bool finish();

    // A whole text at once.
    static bool decode(const char *text, std::size_t size, QByteArray &decoded);
    static bool decode(const QByteArray &text, QByteArray &decoded)
    {
        return decode(text.constData(), std::size_t(text.size()), decoded);
    }

private:
    void feedDigits(const char *digits, std::size_t count);
    void decodePlain(const char *digits, std::size_t count);
    void decodeGroups(const char *digits, std::size_t count);
    void takePadding(const char *digits, std::size_t count);

    QByteArray &m_decoded;
    unsigned char *m_at = nullptr;
    char m_carry[4] = {};
    std::size_t m_carried = 0;
    std::size_t m_digits = 0;
    std::size_t m_padding = 0;
    bool m_refused = false;
};
