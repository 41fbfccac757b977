#include "util/Base64Text.h"

#include "platform/HugePages.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace {

bool hasLineEnds(const char *text, std::size_t size)
{
    return std::memchr(text, '\n', size) || std::memchr(text, '\r', size);
}

// A text in lines goes through in blocks of this many characters, copied
// aside without their line ends.
constexpr std::size_t blockChars = 64 * 1024;

} // namespace

Base64Text::Base64Text(QByteArray &decoded, std::size_t maxChars)
    : m_decoded(decoded)
{
    const std::size_t room = maxChars / 4 * 3 + 3;
    m_decoded.resize(int(room));
    HugePages::advise(m_decoded.data(), room);
    m_at = reinterpret_cast<unsigned char *>(m_decoded.data());
}

void Base64Text::feed(const char *text, std::size_t size)
{
    if (!hasLineEnds(text, size)) {
        feedDigits(text, size);
        return;
    }
    char block[blockChars];
    for (std::size_t at = 0; at < size && !m_refused; at += blockChars) {
        const std::size_t count = std::min(blockChars, size - at);
        char *const end
            = std::remove_copy_if(text + at, text + at + count, block, [](char c) { return c == '\r' || c == '\n'; });
        feedDigits(block, std::size_t(end - block));
    }
}

void Base64Text::feedDigits(const char *digits, std::size_t count)
{
    if (m_refused || count == 0)
        return;
    m_digits += count;
    if (m_padding > 0) {
        takePadding(digits, count);
        return;
    }
    // OpenSSL's decoder reads "=" as zero bits wherever it stands.
    const char *equals = static_cast<const char *>(std::memchr(digits, '=', count));
    const std::size_t plain = equals ? std::size_t(equals - digits) : count;
    decodePlain(digits, plain);
    if (equals)
        takePadding(equals, count - plain);
}

void Base64Text::decodePlain(const char *digits, std::size_t count)
{
    while (m_carried > 0 && m_carried < 4 && count > 0) {
        m_carry[m_carried++] = *digits++;
        --count;
    }
    if (m_carried == 4) {
        decodeGroups(m_carry, 4);
        m_carried = 0;
    }
    const std::size_t whole = count / 4 * 4;
    decodeGroups(digits, whole);
    for (std::size_t n = whole; n < count; ++n)
        m_carry[m_carried++] = digits[n];
}

void Base64Text::decodeGroups(const char *digits, std::size_t count)
{
    if (m_refused || count == 0)
        return;
    // OpenSSL's decoder skips white space, line ends and "-" at either end of
    // what it is given, none of which is base64 here: then it decodes fewer
    // bytes than the groups hold, or refuses what is left. It takes an int:
    // a text of 1 GB and more goes in parts.
    constexpr std::size_t part = std::size_t(1) << 30;
    for (std::size_t at = 0; at < count && !m_refused; at += part) {
        const std::size_t length = std::min(part, count - at);
        const int written = EVP_DecodeBlock(m_at, reinterpret_cast<const unsigned char *>(digits + at), int(length));
        if (written != int(length / 4 * 3))
            m_refused = true;
        else
            m_at += written;
    }
}

void Base64Text::takePadding(const char *digits, std::size_t count)
{
    // Once a "=" came, only "=" may follow.
    for (std::size_t n = 0; n < count; ++n) {
        if (digits[n] != '=') {
            m_refused = true;
            return;
        }
    }
    m_padding += count;
}

bool Base64Text::finish()
{
    // One or two "=" end a text whose length is a multiple of four; a lone
    // last digit is six bits of no byte.
    if (m_refused || m_padding > 2 || (m_padding > 0 && m_digits % 4 != 0) || m_carried == 1) {
        m_decoded.clear();
        return false;
    }
    if (m_carried > 0) {
        // The last group, filled out: two digits hold one byte, three two.
        std::fill(m_carry + m_carried, m_carry + 4, 'A');
        unsigned char group[3];
        if (EVP_DecodeBlock(group, reinterpret_cast<const unsigned char *>(m_carry), 4) != 3) {
            m_decoded.clear();
            return false;
        }
        std::memcpy(m_at, group, m_carried - 1);
        m_at += m_carried - 1;
        m_carried = 0;
    }
    m_decoded.resize(int(m_at - reinterpret_cast<unsigned char *>(m_decoded.data())));
    return true;
}

bool Base64Text::decode(const char *text, std::size_t size, QByteArray &decoded)
{
    Base64Text decoder(decoded, size);
    decoder.feed(text, size);
    return decoder.finish();
}
