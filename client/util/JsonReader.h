#pragma once

#include "util/JsonKeyRepeats.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <memory>
#include <string_view>

// The one way a server's JSON text is read (market-data answers, payloads
// and frames, the upgrade service's and the report service's answers): one
// pass of RapidJSON's SAX reader, which hands each value to a sink as it
// reads it, so a list becomes records without a tree of it being built, and
// the pass stops where the text goes wrong or over its budget. A pass that
// hands values on reads its text in place, RapidJSON's fastest way (no
// string is copied to be handed on), over a copy unless the caller hands the
// text over. One that only checks reads a small text in place over that copy
// too, and a large one where it lies, left as it is: the fresh pages of a
// large copy cost more than the pass.
//
// Beyond the grammar (strict: valid UTF-8, no lone surrogate escape, numbers
// as JSON writes them, nothing but white space after the value; a UTF-8 byte
// order mark before it is skipped, as Qt's parser does) the pass refuses an
// object that repeats a key (JsonKeyRepeats) and holds the text to a budget:
// its items (every value and every key), its objects and arrays, the keys of
// any one object and its nesting. Qt's parser spent far more time and memory
// on a text of many tiny values, of many small objects or of one huge object
// than on a real answer of its size; a reader that knows what its text may
// hold refuses the rest where it starts.
//
// One object per thread: it keeps its scratch space from pass to pass.
class JsonReader
{
public:
    // Qt's own parser refuses deeper nesting.
    static constexpr int maxDepth = 1024;
    static constexpr std::size_t unlimited = std::size_t(-1);
    // The copy of a text below this size is kept from pass to pass; a check
    // of a larger text reads it where it lies.
    static constexpr std::size_t keptCopyBytes = 1024 * 1024;

    struct Budget
    {
        // Values and keys.
        std::size_t items = unlimited;
        // Objects and arrays.
        std::size_t containers = unlimited;
        // Keys of any one object.
        std::size_t objectKeys = unlimited;
        // Objects and arrays open at once; beyond maxDepth the text is
        // malformed, as Qt's parser has it.
        std::size_t depth = std::size_t(maxDepth);
    };

    enum Result {
        Read,
        // Not JSON.
        Malformed,
        // Some object repeats a key; the pass stopped where it closed.
        RepeatedKey,
        // Beyond the budget; the pass stopped there.
        TooManyItems,
        // The sink stopped the pass.
        Stopped,
    };

    // What a pass hands on, in text order; returning false stops the pass.
    // Texts are unescaped UTF-8, valid until the pass ends. This one takes
    // every value and keeps nothing: a pass that only checks the text.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual bool null() { return true; }
        virtual bool boolean(bool) { return true; }
        // A number as the text writes it; numberValue() gives its value.
        virtual bool number(std::string_view) { return true; }
        virtual bool string(std::string_view) { return true; }
        virtual bool key(std::string_view) { return true; }
        virtual bool startObject() { return true; }
        // The object closed without a repeated key.
        virtual bool endObject() { return true; }
        virtual bool startArray() { return true; }
        virtual bool endArray() { return true; }
    };

    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader &) = delete;
    JsonReader &operator=(const JsonReader &) = delete;

    // A pass over a copy of the text, which stays as it is.
    Result read(const char *text, std::size_t size, const Budget &budget, Sink &sink);
    Result read(const QByteArray &text, const Budget &budget, Sink &sink)
    {
        return read(text.constData(), std::size_t(text.size()), budget, sink);
    }
    // A pass over the text where it lies: its strings are unescaped over it,
    // so what it holds afterwards is no longer the text. For a text read once
    // and dropped (an inflated payload), which then costs no copy.
    Result readInPlace(QByteArray &text, const Budget &budget, Sink &sink);
    // Only the checks of a pass, with nothing handed on and the text left as
    // it is: the cheapest way to know whether a text is JSON within its
    // budget, without repeated keys.
    Result check(const QByteArray &text, const Budget &budget);

    // This thread's reader.
    static JsonReader &ofThisThread();

    // The value of a number the pass handed on, as Qt's parser reads it:
    // the nearest double.
    static double numberValue(std::string_view text);

    // See JsonKeyRepeats::textComparisons.
    std::size_t textComparisons() const { return m_keys.textComparisons(); }

    enum DocumentRead {
        DocumentParsed,
        // Not JSON, or JSON that is neither an object nor an array.
        DocumentMalformed,
        DocumentRepeatedKey,
        DocumentTooManyItems,
    };
    // A text read into Qt's JSON types on this thread's reader: checked in
    // one pass, then parsed by Qt's own parser, which builds a tree several
    // times faster than one built member by member through Qt's public
    // types. Only a text within its budget and without repeated keys gets
    // that far.
    static DocumentRead readDocument(const QByteArray &text, QJsonDocument &document, const Budget &budget);
    static DocumentRead readDocument(const QByteArray &text, QJsonDocument &document)
    {
        return readDocument(text, document, Budget());
    }

private:
    // RapidJSON's reader, whose scratch space for nesting is kept from pass
    // to pass.
    struct Parser;

    template <class Stream, class Text, class PassSink>
    Result pass(Text *text, std::size_t size, const Budget &budget, PassSink &sink);
    // The text copied, followed by a NUL byte.
    char *copyOf(const char *text, std::size_t size);
    void trimCopy();

    std::unique_ptr<Parser> m_parser;
    JsonKeyRepeats m_keys;
    std::unique_ptr<char[]> m_copy;
    std::size_t m_copyRoom = 0;
};
