#pragma once

#include "util/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

// Builds Qt's JSON types from a JsonReader pass: for the texts whose readers
// want a tree (a push, a snapshot, K-lines, the services' small answers).
// A closed object or array is copied into its parent, as Qt's JSON types
// keep each in one block: the budget's nesting bounds what that costs.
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
        QJsonObject members;
        QJsonArray elements;
        QString key;
    };

    bool add(const QJsonValue &value);

    std::vector<Open> m_open;
    QJsonValue m_root;
};
