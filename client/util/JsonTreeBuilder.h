#pragma once

#include "util/JsonObjectShapes.h"
#include "util/JsonReader.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <memory>
#include <string_view>
#include <vector>

// The sink of a pass that builds Qt's JSON types from the values the pass
// hands on, so that a message needing a tree costs one reading of its text.
// The values are noted as they come (their texts where the pass keeps
// them) and the tree is built once the pass has read the whole text within
// its budget: a text refused where it goes wrong or over its budget costs
// the pass and no part of a tree, which for objects of keys never seen
// before costs several times the pass. The tree is Qt's parser's: a number
// is the nearest double (which Qt's types keep as an integer when it is a
// whole number within 64 bits; an integer beyond 2^53 that no double writes
// exactly is the nearest double's, where Qt's parser keeps every digit); an
// object's members lie in the order of Qt's own lookups. Objects are built
// through JsonObjectShapes.
//
// One member of the root object may be kept aside (keepRootText): when it is
// a string, its UTF-8 bytes are kept as they are and an empty string stands
// for it in the tree. Qt's types take a string into an object by way of
// UTF-16: the base64 text of a compressed payload at the body's cap (32 MiB)
// would cost 64 MB more on its way in and 32 MB in the tree.
//
// Used for one pass, on the thread of the pass.
class JsonTreeBuilder : public JsonReader::Sink
{
public:
    JsonTreeBuilder();

    bool null() override { return noteMember(Null); }
    bool boolean(bool value) override { return noteMember(value ? True : False); }
    bool number(double value) override
    {
        noteKey();
        Value noted{};
        noted.number = value;
        noted.kind = Number;
        push(noted);
        return true;
    }
    bool string(std::string_view text) override { return noteMember(String, text); }
    bool startObject() override { return noteMember(StartObject); }
    bool endObject() override { return note(EndObject); }
    bool startArray() override { return noteMember(StartArray); }
    bool endArray() override { return note(EndArray); }
    bool end() override;

    // Before the pass: the root object's member to keep aside.
    void keepRootText(std::string_view key) { m_keptKey = key; }
    // Before the pass: room for the values of a text of this size.
    void expectText(std::size_t bytes);

    // After a pass that read the whole text: its root, when it is an object
    // or an array, as Qt's parser takes no other.
    bool take(QJsonDocument &document);
    // The kept member's bytes; a null array when it was no string (or is
    // missing).
    QByteArray takeKeptText() { return std::move(m_keptText); }

    // Whether key a comes before key b in a QJsonObject (both UTF-8): in
    // UTF-16 code units.
    static bool keyBefore(std::string_view a, std::string_view b);

private:
    enum Kind : char { Null, False, True, Number, String, Key, StartObject, EndObject, StartArray, EndArray };
    // Sixteen bytes: a text of 16 MiB notes up to 1.6 million values.
    struct Value
    {
        union {
            const char *text;
            double number;
        };
        quint32 size;
        Kind kind;
    };
    using Member = JsonObjectShapes::Member;
    struct Open
    {
        bool object;
        // Where the container's members or elements begin.
        std::size_t first;
        // Its key in the object that holds it.
        std::string_view key;
    };

    // A value, an object or an array, after its key when it has one.
    bool noteMember(Kind kind, std::string_view text = {})
    {
        noteKey();
        return note(kind, text);
    }
    void noteKey()
    {
        const std::string_view key = memberKey();
        if (key.data())
            note(Key, key);
    }
    bool note(Kind kind, std::string_view text = {})
    {
        Value noted{};
        noted.text = text.data();
        noted.size = quint32(text.size());
        noted.kind = kind;
        push(noted);
        return true;
    }
    void push(const Value &value)
    {
        if (m_used == m_blockSize)
            addBlock();
        m_blocks.back()[m_used++] = value;
    }
    void addBlock();
    void build(const Value &value);
    void add(QJsonValue value);
    void addString(std::string_view text);
    void open(bool object);
    // The container closing, and what comes after it in the one that holds it.
    Open close();
    void closeObject();
    void closeArray();

    // The values of the pass, in text order, in blocks (no copy as they grow)
    // that the build lets go one by one as it takes them: a tree at its
    // largest and its values are not held at once. The first block holds
    // what expectText foresees, the next ones blockValues.
    static constexpr std::size_t blockValues = 64 * 1024;
    std::vector<std::unique_ptr<Value[]>> m_blocks;
    std::size_t m_firstBlock = 64;
    std::size_t m_blockSize = 0;
    std::size_t m_used = 0;
    // The members of every open object, the innermost last; their keys lie
    // where the pass keeps them until it ends.
    std::vector<Member> m_members;
    // The elements of every open array, the innermost last.
    std::vector<QJsonValue> m_elements;
    std::vector<Open> m_open;
    std::string_view m_key;
    QJsonValue m_root;
    std::string_view m_keptKey;
    QByteArray m_keptText;
};
