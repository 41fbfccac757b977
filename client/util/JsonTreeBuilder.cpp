#include "util/JsonTreeBuilder.h"

#include "platform/HugePages.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <cstring>
#include <utility>

bool JsonTreeBuilder::keyBefore(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < common && a[at] == b[at])
        ++at;
    if (at == common)
        return a.size() < b.size();
    const unsigned char x = static_cast<unsigned char>(a[at]);
    const unsigned char y = static_cast<unsigned char>(b[at]);
    // Code points order as their UTF-8 bytes do. UTF-16 puts those beyond
    // U+FFFF (four bytes, led by F0 to F4) before U+E000 to U+FFFF (led by
    // EE and EF), as their surrogates lie below E000. Equal bytes before
    // these make both the first bytes of characters or both later ones.
    const bool xBeyond = x >= 0xF0;
    const bool yBeyond = y >= 0xF0;
    if (xBeyond != yBeyond && (xBeyond ? y : x) >= 0xEE)
        return xBeyond;
    return x < y;
}

JsonTreeBuilder::JsonTreeBuilder()
{
    // Room for the members of a push's or a record's objects, which would
    // otherwise grow a step at a time in every pass.
    m_members.reserve(64);
}

void JsonTreeBuilder::expectText(std::size_t bytes)
{
    // A value a word of seven bytes and its comma, as in real answers; a text
    // of tinier values adds blocks as it goes.
    m_firstBlock = std::clamp<std::size_t>(bytes / 8, 64, blockValues);
}

void JsonTreeBuilder::addBlock()
{
    m_blockSize = m_blocks.empty() ? m_firstBlock : blockValues;
    m_blocks.emplace_back(new Value[m_blockSize]);
    // The block's pages are given to it as the values reach them.
    HugePages::advise(m_blocks.back().get(), m_blockSize * sizeof(Value));
    m_used = 0;
}

bool JsonTreeBuilder::end()
{
    for (std::size_t block = 0; block < m_blocks.size(); ++block) {
        const std::size_t count = block + 1 == m_blocks.size() ? m_used : block == 0 ? m_firstBlock : blockValues;
        const Value *value = m_blocks[block].get();
        for (const Value *const stop = value + count; value != stop; ++value)
            build(*value);
        m_blocks[block].reset();
    }
    m_blocks.clear();
    m_blockSize = 0;
    m_used = 0;
    return true;
}

void JsonTreeBuilder::build(const Value &value)
{
    switch (value.kind) {
    case Null:
        return add(QJsonValue(QJsonValue::Null));
    case False:
    case True:
        return add(QJsonValue(value.kind == True));
    case Number:
        // Qt's types keep a double that is a whole number within 64 bits as
        // that integer.
        return add(QJsonValue(value.number));
    case String:
        return addString(std::string_view(value.text, value.size));
    case Key:
        m_key = std::string_view(value.text, value.size);
        return;
    case StartObject:
    case StartArray:
        return open(value.kind == StartObject);
    case EndObject:
        return closeObject();
    case EndArray:
        return closeArray();
    }
}

void JsonTreeBuilder::add(QJsonValue value)
{
    if (m_open.empty())
        m_root = std::move(value);
    else if (m_open.back().object)
        m_members.push_back({m_key, std::move(value)});
    else
        m_elements.push_back(std::move(value));
}

void JsonTreeBuilder::addString(std::string_view text)
{
    if (!m_keptKey.empty() && m_open.size() == 1 && m_open.back().object && m_key == m_keptKey) {
        m_keptText = QByteArray(int(text.size()), Qt::Uninitialized);
        HugePages::advise(m_keptText.data(), text.size());
        std::memcpy(m_keptText.data(), text.data(), text.size());
        return add(QJsonValue(QString()));
    }
    if (JsonReader::isAscii(text))
        return add(QJsonValue(QLatin1String(text.data(), int(text.size()))));
    add(QJsonValue(JsonReader::textOf(text)));
}

void JsonTreeBuilder::open(bool object)
{
    m_open.push_back({object, object ? m_members.size() : m_elements.size(), m_key});
}

JsonTreeBuilder::Open JsonTreeBuilder::close()
{
    const Open open = m_open.back();
    m_open.pop_back();
    m_key = open.key;
    return open;
}

void JsonTreeBuilder::closeObject()
{
    const std::size_t first = close().first;
    QJsonObject object
        = JsonObjectShapes::ofThisThread().objectOf(m_members.data() + first, m_members.data() + m_members.size());
    m_members.resize(first);
    add(QJsonValue(std::move(object)));
}

void JsonTreeBuilder::closeArray()
{
    const auto first = m_elements.begin() + std::ptrdiff_t(close().first);
    QJsonArray array;
    for (auto element = first; element != m_elements.end(); ++element)
        array.append(*element);
    m_elements.erase(first, m_elements.end());
    add(QJsonValue(std::move(array)));
}

bool JsonTreeBuilder::take(QJsonDocument &document)
{
    const QJsonValue root = std::move(m_root);
    m_root = QJsonValue();
    if (root.isObject())
        document = QJsonDocument(root.toObject());
    else if (root.isArray())
        document = QJsonDocument(root.toArray());
    else
        return false;
    return true;
}
