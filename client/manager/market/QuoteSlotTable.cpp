/*
 * Maps instrument ids to slots in an array allocated once at full capacity, so a slot's address
 * stays valid after indexLock is released. Lookups share the lock, while assign holds it
 * exclusively across both its search and its insert, so two threads cannot give one id two slots.
 */
#include "manager/market/QuoteSlotTable.h"

#include "manager/market/QuoteRegistSlot.h"

#include <mutex>

QuoteSlotTable::QuoteSlotTable()
    : quoteSlots(new QuoteRegistSlot[capacity])
{
}

QuoteSlotTable::~QuoteSlotTable() = default;

QuoteRegistSlot *QuoteSlotTable::find(const QString &instrumentID) const
{
    const int n = indexOf(instrumentID);
    return n < 0 ? nullptr : &quoteSlots[n];
}

int QuoteSlotTable::indexOf(const QString &instrumentID) const
{
    std::shared_lock<std::shared_mutex> lock(indexLock);
    return instrumentIndex.value(instrumentID, -1);
}

int QuoteSlotTable::assign(const QString &instrumentID)
{
    std::lock_guard<std::shared_mutex> lock(indexLock);
    const auto found = instrumentIndex.constFind(instrumentID);
    if (found != instrumentIndex.constEnd())
        return found.value();
    // Slots are handed out in order: with 3 ids known, the next gets slot 3.
    const int n = instrumentIndex.size();
    if (n >= capacity)
        return -1;
    QuoteRegistSlot &slot = quoteSlots[n];
    slot.instrumentID = instrumentID;
    slot.active.store(true);
    instrumentIndex.insert(instrumentID, n);
    return n;
}

int QuoteSlotTable::count() const
{
    std::shared_lock<std::shared_mutex> lock(indexLock);
    return instrumentIndex.size();
}

// No range check: pass a non-negative result of indexOf or assign.
QuoteRegistSlot &QuoteSlotTable::at(int n) const
{
    return quoteSlots[n];
}
