#pragma once

#include "util/JsonObjectShapes.h"
#include "util/JsonReader.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <string_view>
#include <vector>

// The sink of a pass that builds Qt's JSON types from the values the pass
// hands on, so that a message needing a tree costs one reading of its text.
// The tree is Qt's parser's: a number is the nearest double (which Qt's
// types keep as an integer when it is a whole number within 64 bits; an
// integer beyond 2^53 that no double writes exactly is the nearest double's,
// where Qt's parser keeps every digit); an object's members lie in the order
// of Qt's own lookups. Objects are built through JsonObjectShapes.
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

    bool null() override;
    bool boolean(bool value) override;
    bool number(std::string_view text) override;
    bool string(std::string_view text) override;
    bool key(std::string_view text) override;
    bool startObject() override;
    bool endObject() override;
    bool startArray() override;
    bool endArray() override;

    // Before the pass: the root object's member to keep aside.
    void keepRootText(std::string_view key) { m_keptKey = key; }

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
    using Member = JsonObjectShapes::Member;
    struct Open
    {
        bool object;
        // Where the container's members or elements begin.
        std::size_t first;
        // Its key in the object that holds it.
        std::string_view key;
    };

    bool add(QJsonValue value);
    // The container closing, and what comes after it in the one that holds it.
    Open close();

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
