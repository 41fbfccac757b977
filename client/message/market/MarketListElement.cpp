#include "message/market/MarketListElement.h"

#include "message/market/MarketMessageBase.h"
#include "util/JsonReader.h"

void MarketListElement::clear()
{
    m_used = 0;
    m_entriesUsed = 0;
    m_cursor = 0;
    m_found = 0;
}

MarketListElement::Member &MarketListElement::add(std::string_view key, Kind kind)
{
    if (m_used == m_members.size())
        m_members.emplace_back();
    Member &member = m_members[m_used++];
    member.key = key;
    member.kind = kind;
    member.value = {};
    member.entries = 0;
    return member;
}

void MarketListElement::addText(std::string_view key, std::string_view text)
{
    add(key, Text).value = text;
}

void MarketListElement::addNumber(std::string_view key, double value)
{
    add(key, Number).number = value;
}

void MarketListElement::addOther(std::string_view key)
{
    add(key, Other);
}

void MarketListElement::addArray(std::string_view key)
{
    add(key, Array).firstEntry = m_entriesUsed;
}

void MarketListElement::addEntry(std::string_view text, bool isText)
{
    if (m_entriesUsed == m_entries.size())
        m_entries.emplace_back();
    m_entries[m_entriesUsed++] = isText ? text : std::string_view();
    ++m_members[m_used - 1].entries;
}

const MarketListElement::Member *MarketListElement::find(const char *key, Kind kind) const
{
    const std::string_view wanted(key);
    for (std::size_t n = 0; n < m_used; ++n) {
        const std::size_t at = (m_cursor + n) % m_used;
        const Member &member = m_members[at];
        if (member.key == wanted) {
            m_cursor = at + 1;
            if (member.kind != kind)
                return nullptr;
            ++m_found;
            return &member;
        }
    }
    return nullptr;
}

QString MarketListElement::text(const char *key) const
{
    const Member *member = find(key, Text);
    return member ? JsonReader::textOf(member->value) : QString();
}

QString MarketListElement::sharedText(const char *key) const
{
    const Member *member = find(key, Text);
    if (!member)
        return QString();
    const std::string_view value = member->value;
    if (value.size() > maxSharedTextBytes)
        return JsonReader::textOf(value);
    m_sharedKey.assign(value.data(), value.size());
    const auto shared = m_sharedTexts.find(m_sharedKey);
    if (shared != m_sharedTexts.end())
        return shared->second;
    const QString text = JsonReader::textOf(value);
    if (m_sharedTexts.size() < maxSharedTexts)
        m_sharedTexts.emplace(m_sharedKey, text);
    return text;
}

bool MarketListElement::hasText(const char *key) const
{
    const Member *member = find(key, Text);
    return member && !member->value.empty();
}

qint32 MarketListElement::integer(const char *key) const
{
    const Member *member = find(key, Number);
    return member ? MarketMessageBase::wholeInt(member->number) : 0;
}

double MarketListElement::real(const char *key) const
{
    const Member *member = find(key, Number);
    return member ? member->number : 0.0;
}

QStringList MarketListElement::texts(const char *key) const
{
    const Member *member = find(key, Array);
    QStringList texts;
    if (!member)
        return texts;
    texts.reserve(int(member->entries));
    for (std::size_t n = 0; n < member->entries; ++n) {
        const std::string_view text = m_entries[member->firstEntry + n];
        texts.append(JsonReader::textOf(text));
    }
    return texts;
}
