#pragma once

#include <QList>
#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>

// What a conditional-order engine stores of its firings, paid for once per
// batch rather than once per order. The orders fired together are marked in
// flight in one transaction before any of their requests leaves (so an exit
// or a crash between the mark and the sends never sends one twice: the next
// start settles them from the account's orders), and the settled rows
// (triggered for good, or back to work) are kept and stored together by the
// next transaction: the next mark, or a flush the engine runs once the
// reports queued with them are handled. A settled row lost to a crash leaves
// the order marked in flight, which the next start settles as well.
//
// A transaction the database refuses stores nothing and loses nothing: the
// rows kept stay kept for the next one, and the rows it was given are the
// caller's to keep or not (the mark of an order that did not go out is
// not). Rows are stored in the order given, the kept ones first, so the
// later state of an order wins; a row the engine stored apart (a later
// state of the order) takes the place of the kept rows of its order.
//
// Row is the engine's order record. Engine thread only.
template <class Row>
class FiringJournal
{
public:
    using Rows = QList<Row>;
    // Stores the rows in one transaction; false when none was stored.
    using Store = std::function<bool(const Rows &)>;

    explicit FiringJournal(Store store)
        : m_store(std::move(store))
    {
    }

    // Stores the kept rows and then these in one transaction; false when
    // the database refused it (the kept rows stay kept, these are not).
    bool write(const Rows &rows)
    {
        if (m_kept.isEmpty() && rows.isEmpty())
            return true;
        if (!m_store(m_kept + rows))
            return false;
        m_kept.clear();
        return true;
    }

    // Keeps a row for the next transaction; true when none was kept before
    // (the caller then arranges a flush).
    bool keep(const Row &row)
    {
        m_kept.append(row);
        return m_kept.size() == 1;
    }

    // The order's later state was stored apart: its kept rows would only
    // write an earlier one over it.
    void supersede(int id)
    {
        m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [id](const Row &row) { return row.id == id; }),
                     m_kept.end());
    }

    // Stores the kept rows; false when they stay kept.
    bool flush() { return write(Rows()); }
    bool holdsRows() const { return !m_kept.isEmpty(); }
    const Rows &kept() const { return m_kept; }
    // The orders of the kept rows.
    QSet<int> keptIds() const
    {
        QSet<int> ids;
        for (const Row &row : m_kept)
            ids.insert(row.id);
        return ids;
    }

private:
    Store m_store;
    Rows m_kept;
};
