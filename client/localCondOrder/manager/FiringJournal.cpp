/*
 * Puts kept rows ahead of new ones and offers them to the store as one batch; write returns the
 * rows refused, or an empty list on success.
 */
#include "localCondOrder/manager/FiringJournal.h"

#include <utility>

FiringJournal::FiringJournal(Store store)
    : m_store(std::move(store))
{
}

FiringJournal::Rows FiringJournal::write(const Rows &rows)
{
    Rows all = std::exchange(m_kept, Rows());
    all.append(rows);
    if (all.isEmpty() || m_store(all))
        return Rows();
    return all;
}

bool FiringJournal::keep(const LocalPriceCondOrderModel &row)
{
    m_kept.append(row);
    return m_kept.size() == 1;
}

FiringJournal::Rows FiringJournal::flush()
{
    return write(Rows());
}
