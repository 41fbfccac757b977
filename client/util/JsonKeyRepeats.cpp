/*
 * Finds repeated keys by comparing an object's keys with a kept list as they come and searching
 * the noted ones when the object closes. The noted keys of all open objects lie on one stack,
 * m_keys, so a closing object's keys are its tail and are erased from there. A pass has to start
 * with clear(), which points m_lastBegin at a terminated list that openObject() reads without a
 * null check. A large object without a repeat becomes the new kept list, but only while m_holding
 * is zero, since open objects may still point into the old one.
 */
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
        // Initialised once, even when threads race for it, so equal keys hash alike in every
        // reader of the process.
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
        // The last block carries the low byte of the length on top and the up to seven leftover
        // bytes below it. An 11-byte key gives one full block, then bytes 8 to 10 in bits 0 to 23
        // and the value 11 in bits 56 to 63.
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
    // hash() uses up the hasher's state, so each key needs a fresh one.
    return KeyHasher().hash(key.data(), key.size());
}

void JsonKeyRepeats::clear(std::size_t maxObjectKeys)
{
    m_keys.clear();
    m_open.clear();
    m_in = Open();
    m_holding = 0;
    m_textComparisons = 0;
    m_maxObjectKeys = maxObjectKeys;
    keepLast(*m_last);
}

void JsonKeyRepeats::endKeys(KeptKeys &kept)
{
    kept.keys.push_back({noKey, 0, 0, nullptr});
}

void JsonKeyRepeats::keepLast(KeptKeys &kept)
{
    if (kept.keys.empty())
        endKeys(kept);
    // The first of them repeat none either.
    if (kept.keys.size() - 1 > m_maxObjectKeys) {
        // With a limit of 3 and ten kept keys, three stay and the end mark follows. A fourth key
        // then meets the mark, falls to noteKey(), and is refused there once the three shared keys
        // are counted.
        kept.keys.resize(m_maxObjectKeys);
        endKeys(kept);
    }
    // Taken last, because the push_back above may move the array.
    m_lastBegin = kept.keys.data();
}

bool JsonKeyRepeats::noteKey(std::string_view key)
{
    // Must come before the limit test: it puts the shared keys into m_keys ahead of this one and
    // sets m_in.keys, which is zero while an object compares.
    if (m_in.next != &notComparing)
        stopComparing();
    if (m_in.keys >= m_maxObjectKeys)
        return false;
    m_keys.push_back({0, key});
    ++m_in.keys;
    return true;
}

void JsonKeyRepeats::stopComparing()
{
    const std::size_t shared = std::size_t(m_in.next - m_lastBegin);
    m_in.next = &notComparing;
    // An object that differs at its very first key refers to nothing kept, so it gives up its hold
    // at once.
    if (shared == 0) {
        --m_holding;
        return;
    }
    // The views noted below point into the kept bytes, so the hold counted in m_holding lasts
    // until this object closes.
    m_in.borrowing = true;
    for (const KeptKey *key = m_lastBegin; key != m_lastBegin + shared; ++key)
        m_keys.push_back({0, key->text()});
    m_in.keys = shared;
}

void JsonKeyRepeats::trim()
{
    if (m_keys.capacity() > keptScratchKeys)
        std::vector<Key>().swap(m_keys);
    // 65536 keys need a table of 131072 slots, hence twice the limit for keys.
    if (m_slots.capacity() > 2 * keptScratchKeys)
        std::vector<std::uint32_t>().swap(m_slots);
    for (KeptKeys &kept : m_kept) {
        if (kept.bytes.capacity() > keptLastKeyBytes || kept.keys.capacity() > keptScratchKeys) {
            std::string().swap(kept.bytes);
            std::vector<KeptKey>().swap(kept.keys);
        }
    }
    // The kept list may just have been emptied; without this m_lastBegin would point at freed
    // memory.
    keepLast(*m_last);
}

bool JsonKeyRepeats::repeatsPairwise(KeyIterator first, KeyIterator last) const
{
    // Few keys: their bytes are compared directly, as equal hashes would.
    for (auto a = first; a != last; ++a) {
        for (auto b = a + 1; b != last; ++b) {
            if (sameText(a->text, b->text))
                return true;
        }
    }
    return false;
}

bool JsonKeyRepeats::repeatsByHash(std::vector<Key>::iterator first, std::vector<Key>::iterator last)
{
    const std::size_t count = std::size_t(last - first);
    std::size_t size = 16;
    // A power of two lets the mask stand in for a division, and a table at most half full ensures
    // that probing meets an empty slot. Nine keys need 18, so the size becomes 32 and the mask 31.
    while (size < 2 * count)
        size *= 2;
    const std::size_t mask = size - 1;
    m_slots.assign(size, 0);
    for (auto key = first; key != last; ++key) {
        key->hash = hashOf(key->text);
        std::size_t slot = std::size_t(key->hash) & mask;
        for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
            const Key &other = first[std::ptrdiff_t(m_slots[slot] - 1)];
            if (other.hash != key->hash)
                continue;
            ++m_textComparisons;
            if (sameText(other.text, key->text))
                return true;
        }
        m_slots[slot] = std::uint32_t(key - first + 1);
    }
    return false;
}

void JsonKeyRepeats::rememberKeys(KeyIterator first, KeyIterator last)
{
    // Written beside the kept keys, which some of these may be.
    KeptKeys &next = m_last == &m_kept[0] ? m_kept[1] : m_kept[0];
    std::size_t bytes = 0;
    for (auto key = first; key != last; ++key)
        bytes += key->text.size();
    // Sized in full before any pointer into it is stored, as growing later would move the bytes.
    next.bytes.resize(bytes);
    next.keys.clear();
    char *to = next.bytes.data();
    for (auto key = first; key != last; ++key) {
        const std::size_t size = key->text.size();
        std::memcpy(to, key->text.data(), size);
        KeptKey kept{size, 0, 0, to};
        // Shorter keys keep zeros here; sameAs() doesn't read them, since size - word wraps round
        // to a huge number and sends such keys to sameBytes(). For 11 bytes the words overlap: 0
        // to 7 and 3 to 10.
        if (size >= word) {
            kept.head = wordAt(to);
            kept.tail = wordAt(to + size - word);
        }
        next.keys.push_back(kept);
        to += size;
    }
    endKeys(next);
    m_last = &next;
    keepLast(next);
}

bool JsonKeyRepeats::closeNotedObjectRepeats()
{
    const Open closing = m_in;
    m_in = m_open.back();
    m_open.pop_back();
    // Released before the test of m_holding below, so an object that borrowed keys can still
    // replace the kept list. Its views stay valid meanwhile, because rememberKeys() writes to the
    // other buffer.
    if (closing.borrowing)
        --m_holding;
    const auto first = m_keys.begin() + std::ptrdiff_t(closing.first);
    const auto last = m_keys.end();
    bool repeated = false;
    if (closing.keys <= pairwiseLimit) {
        repeated = repeatsPairwise(first, last);
    } else {
        repeated = repeatsByHash(first, last);
        if (!repeated && m_holding == 0)
            rememberKeys(first, last);
    }
    m_keys.erase(first, last);
    return repeated;
}
