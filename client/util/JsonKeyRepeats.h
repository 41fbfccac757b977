#pragma once

#include <cstddef>
#include <cstdint>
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
// pass to pass: an object of the same keys in the same order repeats none
// either, so the records of a list and the quotes of a stream of pushes, each
// of the same few dozen keys, cost a comparison of their keys and no hash.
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

    // Before a pass.
    void clear();
    void openObject() { m_open.push_back(m_keys.size()); }
    // The key's bytes must stay as they are until the pass ends.
    void addKey(std::string_view key) { m_keys.push_back({0, key}); }
    // Keys of the innermost open object so far.
    std::size_t innermostKeys() const { return m_keys.size() - m_open.back(); }
    // Whether the innermost object repeats a key; forgets its keys.
    bool closeObjectRepeats();
    // After a pass: lets a large scratch space go.
    void trim();

    // How many pairs of keys the last pass compared as text: those whose
    // hashes agree. A repeat costs one; distinct keys, whatever the server
    // chose, almost never any.
    std::size_t textComparisons() const { return m_textComparisons; }

    // The keyed hash of a key's bytes.
    static std::uint64_t hashOf(std::string_view key);

private:
    struct Key
    {
        std::uint64_t hash;
        std::string_view text;
    };
    using KeyIterator = std::vector<Key>::const_iterator;

    bool repeatsPairwise(KeyIterator first, KeyIterator last) const;
    // Through a table of open addressing, twice as large as the keys.
    bool repeatsByHash(std::vector<Key>::iterator first, std::vector<Key>::iterator last);
    // Whether the keys are those of the last large object, in its order.
    bool sameAsLastKeys(KeyIterator first, KeyIterator last) const;
    void rememberKeys(KeyIterator first, KeyIterator last);

    std::vector<Key> m_keys;
    // The first key of each open object.
    std::vector<std::size_t> m_open;
    // Each slot holds a key's place in the object, from 1 on; 0 is empty.
    std::vector<std::uint32_t> m_slots;
    // The keys of the last large object without a repeat, one after another,
    // and where each ends.
    std::string m_lastKeyBytes;
    std::vector<std::size_t> m_lastKeyEnds;
    std::size_t m_textComparisons = 0;
};
