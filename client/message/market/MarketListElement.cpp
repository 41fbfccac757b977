/*
 * Holds one list element as flat vectors of keys and values, and answers typed lookups by key.
 * After clear() the members are added in the order met, then read while the bytes they point to
 * still exist. The readers share find(), which moves a cursor and counts hits, so even these const
 * calls change what found() returns.
 */
#include "message/market/MarketListElement.h"

#include "message/market/MarketMessageBase.h"
#include "util/JsonReader.h"

void MarketListElement::clear()
{
    // The vectors keep their slots for the next element. A reused slot may still hold an old value
    // or number, which the kind check hides. The shared texts stay, as they serve the whole list.
    m_used = 0;
    m_entriesUsed = 0;
    m_cursor = 0;
    m_found = 0;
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
    // Counts for the member added last, so addArray() must come directly before its entries.
    ++m_members[m_used - 1].entries;
}

const MarketListElement::Member *MarketListElement::find(std::string_view key, Kind kind) const
{
    // From the member after the last one found, then from the first.
    for (std::size_t at = m_cursor; at < m_used; ++at) {
        if (m_members[at].key == key)
            return foundAt(at, kind);
    }
    for (std::size_t at = 0; at < m_cursor && at < m_used; ++at) {
        if (m_members[at].key == key)
            return foundAt(at, kind);
    }
    return nullptr;
}

const MarketListElement::Member *MarketListElement::foundAt(std::size_t at, Kind kind) const
{
    // The cursor moves even when the kind differs, but only a member of the asked kind counts as
    // found.
    m_cursor = at + 1;
    const Member &member = m_members[at];
    if (member.kind != kind)
        return nullptr;
    ++m_found;
    return &member;
}

QString MarketListElement::text(std::string_view key) const
{
    const Member *member = find(key, Text);
    return member ? JsonReader::textOf(member->value) : QString();
}

QString MarketListElement::sharedText(std::string_view key) const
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
    // Once 4096 texts are held, new values are converted at each call, while those already held
    // are still shared.
    if (m_sharedTexts.size() < maxSharedTexts)
        m_sharedTexts.emplace(m_sharedKey, text);
    return text;
}

bool MarketListElement::hasText(std::string_view key) const
{
    const Member *member = find(key, Text);
    return member && !member->value.empty();
}

qint32 MarketListElement::integer(std::string_view key) const
{
    const Member *member = find(key, Number);
    return member ? MarketMessageBase::wholeInt(member->number) : 0;
}

double MarketListElement::real(std::string_view key) const
{
    const Member *member = find(key, Number);
    return member ? member->number : 0.0;
}

QStringList MarketListElement::texts(std::string_view key) const
{
    const Member *member = find(key, Array);
    QStringList texts;
    if (!member)
        return texts;
    texts.reserve(int(member->entries));
    for (std::size_t n = 0; n < member->entries; ++n) {
        // All arrays share one vector: after an array of two entries, one of three has firstEntry
        // 2 and reads 2 to 4.
        const std::string_view text = m_entries[member->firstEntry + n];
        texts.append(JsonReader::textOf(text));
    }
    return texts;
}
