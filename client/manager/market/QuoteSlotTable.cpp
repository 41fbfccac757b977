#include "manager/market/QuoteSlotTable.h"

#include "manager/market/QuoteRegistSlot.h"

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
    QReadLocker lock(&indexLock);
    return instrumentIndex.value(instrumentID, -1);
}

int QuoteSlotTable::assign(const QString &instrumentID)
{
    QWriteLocker lock(&indexLock);
    const auto found = instrumentIndex.constFind(instrumentID);
    if (found != instrumentIndex.constEnd())
        return found.value();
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
    QReadLocker lock(&indexLock);
    return instrumentIndex.size();
}

QuoteRegistSlot &QuoteSlotTable::at(int n) const
{
    return quoteSlots[n];
}
