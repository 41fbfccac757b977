#pragma once

#include "util/JsonKeyRepeats.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>

class JsonTreeBuilder;

// The one way a server's JSON text is read (market-data answers, payloads
// and frames, the upgrade service's and the report service's answers): one
// pass of Boost.JSON's event parser (basic_parser), which hands each value
// to a sink as it reads it, so a list becomes records without a tree of it
// being built, and the pass stops where the text goes wrong or over its
// budget. The parser is given the text's bytes and their number and reads no
// byte beyond them; the text is never written. A string without escapes is
// handed on where it lies in the text; one with escapes is unescaped by the
// parser and kept by the reader until the pass ends.
//
// Beyond the grammar (strict: valid UTF-8, no lone surrogate escape, numbers
// as JSON writes them, nothing but white space after the value, nesting of
// at most maxDepth; a UTF-8 byte order mark before the value is skipped, as
// Qt's parser does) the pass refuses a number beyond a double, an object that
// repeats a key (JsonKeyRepeats) and holds the text to a budget: its items
// (every value and every key), its objects and arrays, the keys of any one
// object and its nesting. Qt's parser spent far more time and memory on a
// text of many tiny values, of many small objects or of one huge object than
// on a real answer of its size; a reader that knows what its text may hold
// refuses the rest where it starts.
//
// A number is handed on as its value, the double nearest the text (as Qt's
// parser reads it), read once: the parser's own value where it is exact (a
// whole number; a number of at most 15 digits whose value lies within
// [1e-7, 1e15), whose digits and power of ten a double holds exactly, so the
// parser's one division or multiplication rounds to the nearest double),
// otherwise std::from_chars over its text (numberValue), which also tells a
// number beyond a double.
//
// One object per thread: it keeps its scratch space from pass to pass.
class JsonReader
{
public:
    // Qt's own parser refuses deeper nesting.
    static constexpr int maxDepth = 1024;
    static constexpr std::size_t unlimited = std::size_t(-1);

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
    //
    // A member's key is no call of its own: it comes with the member's value
    // (memberKey), as every sink keeps a key only for the value after it; a
    // call for each key cost a tenth of a pass over a list of records.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual bool null() { return true; }
        virtual bool boolean(bool) { return true; }
        // A number's value: the double nearest the text.
        virtual bool number(double) { return true; }
        virtual bool string(std::string_view) { return true; }
        virtual bool startObject() { return true; }
        // The object closed without a repeated key.
        virtual bool endObject() { return true; }
        virtual bool startArray() { return true; }
        virtual bool endArray() { return true; }
        // The whole text was read and found within its budget; the texts
        // handed on are still valid. Returning false stops the pass.
        virtual bool end() { return true; }

        // While a value, an object or an array is handed on (null, boolean,
        // number, string, startObject, startArray): its key when it is a
        // member of an object, otherwise (an element of an array, the root)
        // a view of no data.
        std::string_view memberKey() const { return m_memberKey; }
        // For whoever hands a sink its values (a pass, a walk over a tree, a
        // sink handing a part of its own values on): the key of the member
        // whose value comes next, or a view of no data before an element.
        void setMemberKey(std::string_view key) { m_memberKey = key; }

    private:
        std::string_view m_memberKey;
    };

    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader &) = delete;
    JsonReader &operator=(const JsonReader &) = delete;

    // A pass over the text, which must stay as it is until the pass ends.
    Result read(const char *text, std::size_t size, const Budget &budget, Sink &sink);
    Result read(const QByteArray &text, const Budget &budget, Sink &sink)
    {
        return read(text.constData(), std::size_t(text.size()), budget, sink);
    }

    // This thread's reader.
    static JsonReader &ofThisThread();

    // The value of a number's text as Qt's parser reads it: the nearest
    // double.
    static double numberValue(std::string_view text);
    // A string or key the pass handed on, as Qt's parser holds it. Not
    // QString::fromUtf8 alone, which drops a byte order mark at the start:
    // "\uFEFFquote" would become the key "quote".
    static QString textOf(std::string_view text);
    // Whether every byte of a handed-on text is ASCII, so that Latin-1 reads
    // it as UTF-8 does.
    static bool isAscii(std::string_view text);

    // See JsonKeyRepeats::textComparisons.
    std::size_t textComparisons() const { return m_keys.textComparisons(); }

    enum DocumentRead {
        DocumentParsed,
        // Not JSON, or JSON that is neither an object nor an array.
        DocumentMalformed,
        DocumentRepeatedKey,
        DocumentTooManyItems,
    };
    // A text read into Qt's JSON types on this thread's reader, the tree
    // built from the pass's own values (JsonTreeBuilder): the text is read
    // once. Only a text within its budget and without repeated keys gives a
    // tree.
    static DocumentRead readDocument(const QByteArray &text, QJsonDocument &document, const Budget &budget);
    static DocumentRead readDocument(const QByteArray &text, QJsonDocument &document)
    {
        return readDocument(text, document, Budget());
    }
    // The same through a tree of the caller's (which may keep a member
    // aside).
    static DocumentRead readDocument(const QByteArray &text, QJsonDocument &document, const Budget &budget,
                                     JsonTreeBuilder &tree);

private:
    // The texts of strings and keys with escapes, kept until the pass ends,
    // and the pieces the parser hands them in.
    struct Scratch;

    JsonKeyRepeats m_keys;
    std::unique_ptr<Scratch> m_scratch;
};
