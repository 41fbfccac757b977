#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one place where broker texts change encoding. Broker trader APIs carry
// texts (ErrorMsg, StatusMsg, InvestorName, statement Content) in GB18030
// inside fixed-width char fields; the client and the simulated front speak
// UTF-8. Plain C++ over glibc's iconv, so the simulated broker library (no Qt)
// and the adapters (which wrap QString around it) share it. Safe to call from
// any thread: a converter serves one call at a time.
//
// Bytes that cannot be converted become '?', so a bad broker text never stops
// the caller and never carries broken sequences on.
class BrokerTextCodec
{
public:
    static std::string toGb18030(std::string_view utf8);
    static std::string toUtf8(std::string_view gb18030);

    // Length of the longest prefix of gb18030 that has at most maxBytes bytes
    // and does not end inside a multi-byte character.
    static std::size_t completePrefixLength(std::string_view gb18030, std::size_t maxBytes);

    // Zero-fills width bytes of field and copies at most width - 1 bytes of the
    // GB18030 form of utf8, cut before a character that would not fit whole.
    // Returns the number of bytes copied.
    static std::size_t copyToField(char* field, std::size_t width, std::string_view utf8);
    // The same for text that already is GB18030 (or plain bytes).
    static std::size_t copyBytesToField(char* field, std::size_t width, std::string_view gb18030);

    // The field's bytes up to the first NUL (or the whole width).
    static std::string_view fieldBytes(const char* field, std::size_t width);
    static std::string fieldToUtf8(const char* field, std::size_t width);

    template <std::size_t N>
    static std::size_t copyToField(char (&field)[N], std::string_view utf8)
    {
        return copyToField(field, N, utf8);
    }

    template <std::size_t N>
    static std::string fieldToUtf8(const char (&field)[N])
    {
        return fieldToUtf8(field, N);
    }
};
