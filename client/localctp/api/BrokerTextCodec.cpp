#include "BrokerTextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One iconv descriptor per direction and thread: a descriptor carries shift
// state and must not be shared between threads.
class Converter
{
public:
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string convert(std::string_view in)
    {
        std::string out;
        if (in.empty())
            return out;
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // No converter on this system: keep ASCII, mark everything else.
            out.reserve(in.size());
            for (char c : in)
                out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
            return out;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        while (srcLeft > 0) {
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ: an invalid sequence; EINVAL: a sequence cut off at the end.
            if (out.size() - used < 1)
                out.resize(out.size() * 2);
            out[used++] = '?';
            if (errno == EINVAL)
                break;
            ++src;
            --srcLeft;
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd;
};

// The converters of one direction, each lent to one caller at a time. Not
// one per thread: threads come and go (a login makes several), and a
// thread's own converter would be closed in the C library's teardown of the
// thread-local storage of a loaded module, which a race detector cannot
// follow.
class ConverterPool
{
public:
    ConverterPool(const char* to, const char* from) : to(to), from(from) {}

    std::string convert(std::string_view in)
    {
        if (in.empty())
            return std::string();
        std::unique_ptr<Converter> lent = take();
        std::string out = lent->convert(in);
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(std::move(lent));
        return out;
    }

private:
    std::unique_ptr<Converter> take()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                std::unique_ptr<Converter> converter = std::move(idle.back());
                idle.pop_back();
                return converter;
            }
        }
        return std::make_unique<Converter>(to, from);
    }

    const char* const to;
    const char* const from;
    std::mutex mutex;
    std::vector<std::unique_ptr<Converter>> idle;
};

} // namespace

std::string BrokerTextCodec::toGb18030(std::string_view utf8)
{
    static ConverterPool pool("GB18030", "UTF-8");
    return pool.convert(utf8);
}

std::string BrokerTextCodec::toUtf8(std::string_view gb18030)
{
    static ConverterPool pool("UTF-8", "GB18030");
    return pool.convert(gb18030);
}

std::size_t BrokerTextCodec::completePrefixLength(std::string_view gb18030, std::size_t maxBytes)
{
    // GB18030: bytes below 0x80 stand alone; a lead byte 0x81-0xFE starts a
    // two-byte character, or a four-byte one when the second byte is a digit.
    std::size_t pos = 0;
    const std::size_t limit = std::min(maxBytes, gb18030.size());
    while (pos < limit) {
        const auto lead = static_cast<unsigned char>(gb18030[pos]);
        std::size_t len = 1;
        if (lead >= 0x81 && lead <= 0xFE && pos + 1 < gb18030.size()) {
            const auto second = static_cast<unsigned char>(gb18030[pos + 1]);
            len = (second >= 0x30 && second <= 0x39) ? 4 : 2;
        }
        if (pos + len > limit)
            break;
        pos += len;
    }
    return pos;
}

std::size_t BrokerTextCodec::copyBytesToField(char* field, std::size_t width, std::string_view gb18030)
{
    if (field == nullptr || width == 0)
        return 0;
    std::memset(field, 0, width);
    const std::size_t n = completePrefixLength(gb18030, width - 1);
    std::memcpy(field, gb18030.data(), n);
    return n;
}

std::size_t BrokerTextCodec::copyToField(char* field, std::size_t width, std::string_view utf8)
{
    return copyBytesToField(field, width, toGb18030(utf8));
}

std::string_view BrokerTextCodec::fieldBytes(const char* field, std::size_t width)
{
    if (field == nullptr)
        return {};
    const void* nul = std::memchr(field, 0, width);
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
    return std::string_view(field, n);
}

std::string BrokerTextCodec::fieldToUtf8(const char* field, std::size_t width)
{
    return toUtf8(fieldBytes(field, width));
}
