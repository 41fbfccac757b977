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
// One object per pass; it keeps its scratch space from pass to pass.
class JsonKeyRepeats
{
public:
    // Objects with more keys than this are sorted by hash to find a repeat;
    // smaller ones are compared pair by pair.
    static constexpr std::size_t pairwiseLimit = 8;
    // A larger scratch space is let go after its pass.
    static constexpr std::size_t keptScratchKeys = 65536;

    void clear();
    void openObject();
    void addKey(std::string_view key);
    // Keys of the innermost open object so far.
    std::size_t innermostKeys() const { return m_keys.size() - m_open.back().firstKey; }
    // Whether the innermost object repeats a key; forgets its keys.
    bool closeObjectRepeats();
    // Lets a large scratch space go.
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
        std::size_t begin;
        std::size_t length;
    };

    // An open object: its keys from firstKey on, their bytes from firstByte on.
    struct Open
    {
        std::size_t firstKey;
        std::size_t firstByte;
    };

    bool same(const Key &a, const Key &b);

    std::string m_bytes;
    std::vector<Key> m_keys;
    std::vector<Open> m_open;
    std::size_t m_textComparisons = 0;
};
