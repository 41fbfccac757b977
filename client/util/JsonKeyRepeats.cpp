#include "util/JsonKeyRepeats.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// SipHash-1-3 under a key drawn once per process.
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

    std::uint64_t hash(const char *bytes, std::size_t length)
    {
        const char *p = bytes;
        const char *const end = bytes + length;
        for (; end - p >= 8; p += 8)
            compress(qFromLittleEndian<std::uint64_t>(p));
        std::uint64_t last = std::uint64_t(length) << 56;
        for (int shift = 0; p < end; ++p, shift += 8)
            last |= std::uint64_t(static_cast<unsigned char>(*p)) << shift;
        compress(last);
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
};

} // namespace

std::uint64_t JsonKeyRepeats::hashOf(std::string_view key)
{
    return KeyHasher().hash(key.data(), key.size());
}

void JsonKeyRepeats::clear()
{
    m_bytes.clear();
    m_keys.clear();
    m_open.clear();
    m_textComparisons = 0;
}

void JsonKeyRepeats::trim()
{
    if (m_keys.capacity() > keptScratchKeys) {
        std::vector<Key>().swap(m_keys);
        std::string().swap(m_bytes);
    }
}

void JsonKeyRepeats::openObject()
{
    m_open.push_back({m_keys.size(), m_bytes.size()});
}

void JsonKeyRepeats::addKey(std::string_view key)
{
    m_keys.push_back({0, m_bytes.size(), key.size()});
    m_bytes.append(key.data(), key.size());
}

bool JsonKeyRepeats::same(const Key &a, const Key &b)
{
    if (a.hash != b.hash)
        return false;
    ++m_textComparisons;
    return a.length == b.length && std::memcmp(m_bytes.data() + a.begin, m_bytes.data() + b.begin, a.length) == 0;
}

bool JsonKeyRepeats::closeObjectRepeats()
{
    const Open open = m_open.back();
    m_open.pop_back();
    const std::size_t firstKey = open.firstKey;
    const auto first = m_keys.begin() + std::ptrdiff_t(firstKey);
    const auto last = m_keys.end();
    bool repeated = false;
    if (std::size_t(last - first) <= pairwiseLimit) {
        // Few keys: their bytes are compared directly, as equal hashes would.
        for (auto a = first; a != last && !repeated; ++a) {
            for (auto b = a + 1; b != last && !repeated; ++b)
                repeated = a->length == b->length
                           && std::memcmp(m_bytes.data() + a->begin, m_bytes.data() + b->begin, a->length) == 0;
        }
    } else {
        for (auto key = first; key != last; ++key)
            key->hash = hashOf(std::string_view(m_bytes.data() + key->begin, key->length));
        std::sort(first, last, [](const Key &a, const Key &b) { return a.hash < b.hash; });
        for (auto a = first; a != last && !repeated; ++a) {
            for (auto b = a + 1; b != last && b->hash == a->hash && !repeated; ++b)
                repeated = same(*a, *b);
        }
    }
    m_keys.erase(first, last);
    m_bytes.resize(open.firstByte);
    return repeated;
}
