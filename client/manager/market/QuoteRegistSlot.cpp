#include "manager/market/QuoteRegistSlot.h"

#include <mutex>

void QuoteRegistSlot::clearListeners()
{
    std::lock_guard<ByteSpinLock> lock(listenerLock);
    simpleListeners.clear();
    fullListeners.clear();
}

void QuoteRegistSlot::copyListeners(ListenerList &full, ListenerList &simple)
{
    std::lock_guard<ByteSpinLock> lock(listenerLock);
    full = fullListeners;
    simple = simpleListeners;
}

bool QuoteRegistSlot::hasListeners()
{
    std::lock_guard<ByteSpinLock> lock(listenerLock);
    return !fullListeners.isEmpty() || !simpleListeners.isEmpty();
}

InstrumentQuoteModel QuoteRegistSlot::quoteCopy()
{
    std::lock_guard<ByteSpinLock> lock(quoteLock);
    return quote;
}
