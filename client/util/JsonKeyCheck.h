#pragma once

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <vector>

// Tells, in one pass and before any DOM is built, whether a JSON text repeats
// a key inside one object. Qt's JSON parser loses memory on every parse of an
// object whose repeated key holds an object or an array, so a server that
// repeats a key in every push would grow the client without bound; texts with
// a repeated key are refused before they reach QJsonDocument.
//
// Keys are compared as Qt compares them: as UTF-16 text after unescaping, so
// "a" and "\u0061" are the same key. The same key in two different objects is
// fine. A repeat is looked for among keys of one hash, and the hash is keyed
// with a secret drawn once per process, so no server can choose keys that
// share one and make the check quadratic. The scan also checks the grammar
// (strings, escapes, numbers, literals, nesting up to maxDepth); a text that
// breaks it is Malformed.
//
// The scan can also hold a text to a budget: its items (every value and every
// key), its objects and arrays, and the keys of any one object. Qt's parser
// spends far more time and memory on a text of many tiny values, of many
// small objects or arrays, or of one huge object, than on a text of the same
// size that a server really sends, so a caller that knows what its text may
// hold refuses the rest before Qt's parser sees it.
//
// One object per thread: check() reuses its scratch space, so a long-lived
// checker allocates nothing once it has seen its largest object (up to
// keptScratchKeys keys; a larger one is let go after its scan).
class JsonKeyCheck
{
public:
    enum Result {
        UniqueKeys,
        RepeatedKey,
        Malformed,
        // Beyond the budget; the scan stopped there.
        TooManyItems,
    };

    // Qt's own parser refuses deeper nesting.
    static constexpr int maxDepth = 1024;
    static constexpr std::size_t unlimited = std::size_t(-1);
    static constexpr std::size_t keptScratchKeys = 65536;

    struct Budget
    {
        // Values and keys.
        std::size_t items = unlimited;
        // Objects and arrays.
        std::size_t containers = unlimited;
        // Keys of any one object.
        std::size_t objectKeys = unlimited;
    };

    Result check(const char *text, std::size_t size, const Budget &budget);
    Result check(const QByteArray &text, const Budget &budget)
    {
        return check(text.constData(), std::size_t(text.size()), budget);
    }
    Result check(const QByteArray &text) { return check(text, Budget()); }

    // A checker of its own for a single text.
    static Result checkOnce(const QByteArray &text);

    // How many pairs of keys of one object the last check compared as text:
    // those whose hashes agree. A repeat costs one; distinct keys, whatever
    // the server chose, almost never any.
    std::size_t textComparisons() const { return m_textComparisons; }

    enum DocumentRead {
        DocumentParsed,
        // Not JSON, or JSON that is neither an object nor an array.
        DocumentMalformed,
        // Some object repeats a key; refused before Qt's parser sees it.
        DocumentRepeatedKey,
        // Beyond the budget; refused before Qt's parser sees it.
        DocumentTooManyItems,
    };
    // The one way a server's text (a market-data answer, payload or frame,
    // the upgrade service's and the report service's answers) becomes a
    // document. Any thread: each thread keeps a checker of its own.
    static DocumentRead readDocument(const QByteArray &text, QJsonDocument &document,
                                     const Budget &budget);
    static DocumentRead readDocument(const QByteArray &text, QJsonDocument &document)
    {
        return readDocument(text, document, Budget());
    }

    // The value of the four hex digits of a "\u" escape at p; -1 when one
    // is not a hex digit.
    static int hexQuad(const char *p);

private:
    // A key as it stands between its quotes, with the keyed hash of its UTF-16
    // text.
    struct Key
    {
        std::uint64_t hash;
        std::size_t begin;
        std::size_t end;
    };
    // An open object (keys from firstKey on are its own) or array.
    struct Level
    {
        bool object;
        std::size_t firstKey;
    };

    Result scan(const char *text, std::size_t size, const Budget &budget);
    bool scanString(std::size_t &pos, Key *key);
    bool scanNumber(std::size_t &pos) const;
    bool scanLiteral(std::size_t &pos) const;
    void skipSpace(std::size_t &pos) const;
    // Whether the keys of the innermost object repeat one; forgets them.
    bool closeObjectRepeats(std::size_t firstKey);
    bool sameKey(const Key &a, const Key &b);

    const char *m_text = nullptr;
    std::size_t m_size = 0;
    std::vector<Key> m_keys;
    std::vector<Level> m_levels;
    std::size_t m_textComparisons = 0;
};
