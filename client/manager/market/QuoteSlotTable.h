#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <shared_mutex>

class QuoteRegistSlot;

// The fixed table of instrument slots and the index from instrument id
// (exact, case-sensitive) to slot number. Slots are handed out densely from 0
// in the order in which ids are first assigned and never released; ids past
// the last slot get none.
//
// The reference-data load assigns slots on the market-data manager's thread
// while registrations and pushes look ids up on any thread: the index is
// guarded by a read-write lock (a standard one, which the thread sanitizer
// can follow), and a slot, once published, stays at the same address for the
// life of the table.
class QuoteSlotTable
{
public:
    static constexpr int capacity = 35000;

    QuoteSlotTable();
    ~QuoteSlotTable();
    QuoteSlotTable(const QuoteSlotTable &) = delete;
    QuoteSlotTable &operator=(const QuoteSlotTable &) = delete;

    // The slot of the id; null when it has none.
    QuoteRegistSlot *find(const QString &instrumentID) const;
    // Slot number of the id; -1 when it has none.
    int indexOf(const QString &instrumentID) const;
    // The id's slot number: its existing one, or the next free slot, which
    // takes the id and becomes active; -1 when the table is full.
    int assign(const QString &instrumentID);
    // Slots given out so far (numbers 0 to count() - 1).
    int count() const;
    // Slot n, 0 <= n < capacity.
    QuoteRegistSlot &at(int n) const;

private:
    const std::unique_ptr<QuoteRegistSlot[]> quoteSlots;
    QHash<QString, int> instrumentIndex;
    mutable std::shared_mutex indexLock;
};
