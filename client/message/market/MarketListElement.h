#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One element of a reference-data list as a list answer's pass met it: its
// members of a text, a number or an array of texts, which is all a record
// reads. An element that is no object has no members. Members of another
// type (an object, a boolean, null) read as absent, as the strict readers
// take them.
//
// The pass reuses one element for the whole list. Keys and texts are not
// copied: they lie where the pass keeps them (in the text read, or unescaped
// by the reader), until the pass ends.
class MarketListElement
{
public:
    void clear();

    // Filled by the pass, member by member.
    void addText(std::string_view key, std::string_view text) { add(key, Text).value = text; }
    void addNumber(std::string_view key, double value) { add(key, Number).number = value; }
    void addOther(std::string_view key) { add(key, Other); }
    // A member that is an array; its entries follow.
    void addArray(std::string_view key);
    // An entry of the last array; one that is no text reads as empty text.
    void addEntry(std::string_view text, bool isText);

    // A text member, otherwise empty.
    QString text(std::string_view key) const;
    // The same for a member whose texts repeat from element to element (an
    // exchange, a product, a date): one shared text stands for each value,
    // so a list of fifty thousand records holds a few hundred of them, not
    // a quarter of a million.
    QString sharedText(std::string_view key) const;
    bool hasText(std::string_view key) const;
    // A whole number within 32 bits, otherwise 0.
    qint32 integer(std::string_view key) const;
    // Any number, otherwise 0.
    double real(std::string_view key) const;
    // The entries of an array member as texts; none when it is no array.
    QStringList texts(std::string_view key) const;

    // How many lookups since clear() found their member: none means the
    // record read from the element is the record of an element of nothing.
    int found() const { return m_found; }

private:
    enum Kind { Text, Number, Array, Other };
    struct Member
    {
        std::string_view key;
        Kind kind = Other;
        std::string_view value;
        double number = 0.0;
        std::size_t firstEntry = 0;
        std::size_t entries = 0;
    };

    Member &add(std::string_view key, Kind kind)
    {
        if (m_used == m_members.size())
            m_members.emplace_back();
        Member &member = m_members[m_used++];
        member.key = key;
        member.kind = kind;
        member.entries = 0;
        return member;
    }
    const Member *find(std::string_view key, Kind kind) const;
    const Member *foundAt(std::size_t at, Kind kind) const;

    // The shared texts of the whole list, by their bytes; bounded, as a
    // server chooses the values.
    static constexpr std::size_t maxSharedTexts = 4096;
    static constexpr std::size_t maxSharedTextBytes = 32;
    mutable std::unordered_map<std::string, QString> m_sharedTexts;
    mutable std::string m_sharedKey;

    std::vector<Member> m_members;
    std::size_t m_used = 0;
    std::vector<std::string_view> m_entries;
    std::size_t m_entriesUsed = 0;
    // Where the last lookup found its member: records read their keys in
    // the order servers write them, so the next lookup starts after it.
    mutable std::size_t m_cursor = 0;
    mutable int m_found = 0;
};
