/*
 * Lets a list answer's pass append, drop and prepend records through the MarketListTarget
 * interface without knowing their type, each element becoming a record through the reader given at
 * construction.
 */
#pragma once

#include "message/market/MarketListElement.h"
#include "message/market/MarketListTarget.h"

#include <QList>

#include <functional>
#include <utility>

// A message's list of records of one kind, filled by a list answer's pass
// through the message's reader of one element.
template <class Record>
class MarketRecordList : public MarketListTarget
{
public:
    using Read = std::function<Record(const MarketListElement &element)>;

    MarketRecordList(QList<Record> &records, Read read)
        : m_records(records)
        , m_read(std::move(read))
    {
    }

    void append(const MarketListElement &element) override { m_records.append(m_read(element)); }
    // QList::removeLast needs a non-empty list, so a record must be there before this is called.
    void dropLast() override { m_records.removeLast(); }
    void prependEmpty(qint64 count) override
    {
        // The filler record is what the reader makes of a default-constructed element, so the
        // reader must cope with one that was given no data.
        MarketListElement nothing;
        const Record empty = m_read(nothing);
        QList<Record> records;
        records.reserve(int(count) + m_records.size());
        for (qint64 n = 0; n < count; ++n)
            records.append(empty);
        records.append(m_records);
        // With count 2 and records a, b the result is empty, empty, a, b; the swap changes the
        // content of the caller's list, not the list the reference names.
        m_records.swap(records);
    }
    void clear() override { m_records.clear(); }

private:
    // A reference, not a copy: the message's list must outlive this object.
    QList<Record> &m_records;
    const Read m_read;
};
