#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Tells whether an object of a JSON text repeats a key, as the text is read.
// Qt's JSON types keep one value of a repeated key, and which one depends on
// the parser; a server whose objects repeat keys is refused instead.
//
// Keys are compared as unescaped UTF-8 bytes, which is comparing them as the
// UTF-16 text Qt keeps: "a" and "\u0061" are the same key. A repeat is looked
// for among the keys of one hash when the object closes, and the hash is
// SipHash-1-3 keyed with 128 random bits drawn once per process: with a hash
// anyone can compute, a server could send a thousand keys of one hash in
// every object and make the check quadratic.
//
// Keys are not copied: the reader keeps their bytes where they are until the
// pass ends. Those of the last large object that repeated none are kept, from
// pass to pass, and each object's keys are compared with them as they come:
// an object whose keys are those keys, in their order, or the first of them,
// repeats none either, so the records of a list and the quotes of a stream of
// pushes, each of the same few dozen keys, cost a comparison of each key as
// it comes, and neither a hash nor a place among the keys noted: its size
// and, for a key of eight to sixteen bytes, its first and last eight bytes,
// read from the kept key when it was kept. An object that parts from them
// notes the keys it shared with them from there on (where they are kept),
// and the kept keys change only while no open object compares with them or
// notes them so.
//
// One object per reader; it keeps its scratch space from pass to pass.
class JsonKeyRepeats
{
public:
    // Objects with more keys than this are looked up by hash to find a
    // repeat; smaller ones are compared pair by pair.
    static constexpr std::size_t pairwiseLimit = 8;
    // A larger scratch space is let go after its pass.
    static constexpr std::size_t keptScratchKeys = 65536;
    static constexpr std::size_t keptLastKeyBytes = 65536;

    // Before a pass, which refuses an object of more than maxObjectKeys keys.
    void clear(std::size_t maxObjectKeys);
    void openObject()
    {
        // The root's place holds no object.
        m_open.push_back(m_in);
        m_in = Open();
        m_in.first = m_keys.size();
        if (m_lastBegin->size != noKey) {
            m_in.next = m_lastBegin;
            ++m_holding;
        }
    }
    // A key of the innermost object, whose bytes must stay as they are until
    // the pass ends; false when it is one more than an object may hold.
    bool addKey(std::string_view key)
    {
        const KeptKey *next = m_in.next;
        if (next->size == key.size() && next->sameAs(key.data())) {
            m_in.next = next + 1;
            return true;
        }
        return noteKey(key);
    }
    // Whether the innermost object repeats a key; forgets its keys.
    bool closeObjectRepeats()
    {
        // The first of the kept keys, which repeat none.
        if (m_in.next != &notComparing) {
            m_in = m_open.back();
            m_open.pop_back();
            --m_holding;
            return false;
        }
        return closeNotedObjectRepeats();
    }
    // After a pass: lets a large scratch space go.
    void trim();

    // How many pairs of keys the last pass compared as text: those whose
    // hashes agree. A repeat costs one; distinct keys, whatever the server
    // chose, almost never any.
    std::size_t textComparisons() const { return m_textComparisons; }

    // The keyed hash of a key's bytes.
    static std::uint64_t hashOf(std::string_view key);
    // Whether two keys are the same bytes.
    static bool sameText(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
    }

private:
    static constexpr std::size_t word = sizeof(std::uint64_t);

    static std::uint64_t wordAt(const char *bytes)
    {
        std::uint64_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // Their last eight bytes first (most keys of one object differ there,
    // "bidPrice1" and "bidPrice2"), then the rest, in words, without a call
    // to the C library.
    static bool sameBytes(const char *a, const char *b, std::size_t size)
    {
        if (size < word) {
            for (std::size_t n = 0; n < size; ++n) {
                if (a[n] != b[n])
                    return false;
            }
            return true;
        }
        if (wordAt(a + size - word) != wordAt(b + size - word) || wordAt(a) != wordAt(b))
            return false;
        if (size <= 2 * word)
            return true;
        for (std::size_t at = word; at < size - word; at += word) {
            if (wordAt(a + at) != wordAt(b + at))
                return false;
        }
        return true;
    }

    struct Key
    {
        std::uint64_t hash;
        std::string_view text;
    };
    using KeyIterator = std::vector<Key>::const_iterator;
    // The size of none: the kept keys end with a key of this size, which no
    // key of a text has, so a comparison stops there without a bound of its
    // own.
    static constexpr std::size_t noKey = std::size_t(-1);
    // A kept key, with its first and last eight bytes (of a key of eight or
    // more) read when it was kept: most keys are eight to sixteen bytes
    // long, and a key of the text is then the kept one when it has its size
    // and those two words.
    struct KeptKey
    {
        std::size_t size;
        std::uint64_t head;
        std::uint64_t tail;
        const char *data;

        // Whether these `size` bytes are the key's.
        bool sameAs(const char *bytes) const
        {
            if (size - word <= word)
                return wordAt(bytes) == head && wordAt(bytes + size - word) == tail;
            return sameBytes(bytes, data, size);
        }
        std::string_view text() const { return std::string_view(data, size); }
    };
    // The next key of an object that compares with no kept keys: a key of
    // no size, which no key of a text is, as the kept keys' last.
    static constexpr KeptKey notComparing{noKey, 0, 0, nullptr};
    // The keys of a large object without a repeat, one after another, and
    // each of them there, then a key of no size.
    struct KeptKeys
    {
        std::string bytes;
        std::vector<KeptKey> keys;
    };

    struct Open
    {
        // Where its noted keys begin.
        std::size_t first = 0;
        // Its noted keys.
        std::size_t keys = 0;
        // While its keys so far are the first of the kept keys (and are not
        // noted), the kept key its next key is compared with; otherwise
        // notComparing.
        const KeptKey *next = &notComparing;
        // It noted kept keys.
        bool borrowing = false;
    };
    // The innermost object's keys part from the kept ones: those it shared
    // are noted.
    void stopComparing();
    bool closeNotedObjectRepeats();
    // A key that is not the kept key the innermost object compares with
    // next: noted, after the kept ones it shared if it compared with any.
    bool noteKey(std::string_view key);
    // The kept keys an object is compared with: no more than it may hold.
    void keepLast(KeptKeys &kept);
    static void endKeys(KeptKeys &kept);
    bool repeatsPairwise(KeyIterator first, KeyIterator last) const;
    // Through a table of open addressing, twice as large as the keys.
    bool repeatsByHash(std::vector<Key>::iterator first, std::vector<Key>::iterator last);
    void rememberKeys(KeyIterator first, KeyIterator last);

    std::vector<Key> m_keys;
    // The innermost open object, and those around it.
    Open m_in;
    std::vector<Open> m_open;
    // Open objects that compare with the kept keys or noted some of them.
    std::size_t m_holding = 0;
    // Each slot holds a key's place in the object, from 1 on; 0 is empty.
    std::vector<std::uint32_t> m_slots;
    // The kept keys, and room for the next: a new set is written beside the
    // old, whose keys it may be read from.
    KeptKeys m_kept[2];
    KeptKeys *m_last = &m_kept[0];
    // The kept keys where addKey reads them.
    const KeptKey *m_lastBegin = nullptr;
    std::size_t m_maxObjectKeys = std::size_t(-1);
    std::size_t m_textComparisons = 0;
};
