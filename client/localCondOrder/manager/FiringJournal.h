#pragma once

#include <QList>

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
// Rows are stored in the order given, the kept ones first, so the later
// state of an order wins. Row is the engine's order record. Engine thread
// only.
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

    // Stores the kept rows and then these in one transaction; the rows not
    // stored (all of them on a failure), for the caller to report.
    Rows write(const Rows &rows)
    {
        Rows all = std::exchange(m_kept, Rows());
        all.append(rows);
        if (all.isEmpty() || m_store(all))
            return Rows();
        return all;
    }

    // Keeps a settled row for the next transaction; true when none was kept
    // before (the caller then arranges a flush).
    bool keep(const Row &row)
    {
        m_kept.append(row);
        return m_kept.size() == 1;
    }

    // Stores the kept rows; those not stored.
    Rows flush() { return write(Rows()); }
    bool holdsRows() const { return !m_kept.isEmpty(); }

private:
    Store m_store;
    Rows m_kept;
};
