#pragma once

#include "util/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Builds Qt's JSON types from a JsonReader pass: for the texts whose readers
// want a tree (a push, a snapshot, K-lines, the services' small answers).
// Qt keeps an object's keys in order and inserting one shifts those after
// it, so an object's members are gathered first and inserted in order once
// it closes: an object of a thousand keys in reverse order would otherwise
// cost a quadratic number of moves.
class JsonTreeBuilder : public JsonReader::Sink
{
public:
    bool null() override { return add(QJsonValue(QJsonValue::Null)); }
    bool boolean(bool value) override { return add(QJsonValue(value)); }
    bool number(std::string_view text) override { return add(QJsonValue(JsonReader::numberValue(text))); }
    bool string(std::string_view text) override;
    bool key(std::string_view text) override;
    bool startObject() override;
    bool endObject() override;
    bool startArray() override;
    bool endArray() override;

    // The document read; false when the text was no object or array.
    bool document(QJsonDocument &document) const;

private:
    struct Open
    {
        bool object;
        // Its members are m_members from here on.
        std::size_t firstMember;
        QJsonArray elements;
    };
    // A member of an open object; its key's bytes lie in m_keyBytes.
    struct Member
    {
        std::size_t keyAt;
        int keyLength;
        bool asciiKey;
        QJsonValue value;
    };

    bool add(const QJsonValue &value);
    std::string_view keyOf(const Member &member) const
    {
        return std::string_view(m_keyBytes.data() + member.keyAt, std::size_t(member.keyLength));
    }

    std::vector<Open> m_open;
    std::vector<Member> m_members;
    std::string m_keyBytes;
    QJsonValue m_root;
};
