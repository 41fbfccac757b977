#include "util/JsonTreeBuilder.h"

#include <algorithm>

bool JsonTreeBuilder::add(const QJsonValue &value)
{
    if (m_open.empty()) {
        m_root = value;
        return true;
    }
    Open &open = m_open.back();
    if (open.object)
        m_members.back().value = value;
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
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    m_members.push_back({m_keyBytes.size(), int(text.size()), ascii, QJsonValue()});
    m_keyBytes.append(text.data(), text.size());
    return true;
}

bool JsonTreeBuilder::startObject()
{
    m_open.push_back({true, m_members.size(), {}});
    return true;
}

bool JsonTreeBuilder::endObject()
{
    const auto first = m_members.begin() + std::ptrdiff_t(m_open.back().firstMember);
    m_open.pop_back();
    // Bytes of UTF-8 sort as the code points they spell, which is the order
    // Qt keeps keys in but for a few beyond the first plane (those cost a
    // shift, nothing more).
    std::sort(first, m_members.end(), [this](const Member &a, const Member &b) { return keyOf(a) < keyOf(b); });
    QJsonObject object;
    for (auto member = first; member != m_members.end(); ++member) {
        const std::string_view key = keyOf(*member);
        if (member->asciiKey)
            object.insert(QLatin1String(key.data(), int(key.size())), member->value);
        else
            object.insert(QString::fromUtf8(key.data(), int(key.size())), member->value);
    }
    const std::size_t keyBytes = first == m_members.end() ? m_keyBytes.size() : first->keyAt;
    m_members.erase(first, m_members.end());
    m_keyBytes.resize(keyBytes);
    return add(QJsonValue(object));
}

bool JsonTreeBuilder::startArray()
{
    m_open.push_back({false, 0, {}});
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
