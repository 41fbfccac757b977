#include "util/JsonTreeBuilder.h"

bool JsonTreeBuilder::add(const QJsonValue &value)
{
    if (m_open.empty()) {
        m_root = value;
        return true;
    }
    Open &open = m_open.back();
    if (open.object)
        open.members.insert(open.key, value);
    else
        open.elements.append(value);
    return true;
}

bool JsonTreeBuilder::string(std::string_view text)
{
    return add(QJsonValue(QString::fromUtf8(text.data(), int(text.size()))));
}

bool JsonTreeBuilder::key(std::string_view text)
{
    m_open.back().key = QString::fromUtf8(text.data(), int(text.size()));
    return true;
}

bool JsonTreeBuilder::startObject()
{
    m_open.push_back({true, {}, {}, {}});
    return true;
}

bool JsonTreeBuilder::endObject()
{
    const QJsonObject members = std::move(m_open.back().members);
    m_open.pop_back();
    return add(QJsonValue(members));
}

bool JsonTreeBuilder::startArray()
{
    m_open.push_back({false, {}, {}, {}});
    return true;
}

bool JsonTreeBuilder::endArray()
{
    const QJsonArray elements = std::move(m_open.back().elements);
    m_open.pop_back();
    return add(QJsonValue(elements));
}

bool JsonTreeBuilder::document(QJsonDocument &document) const
{
    if (m_root.isObject())
        document = QJsonDocument(m_root.toObject());
    else if (m_root.isArray())
        document = QJsonDocument(m_root.toArray());
    else
        return false;
    return true;
}
