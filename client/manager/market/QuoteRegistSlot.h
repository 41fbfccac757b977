#pragma once

#include "manager/market/ByteSpinLock.h"
#include "manager/market/IQuoteDataListener.h"
#include "model/InstrumentQuoteModel.h"

#include <QList>
#include <QString>

#include <atomic>

// One instrument of the quote table: its latest merged quote and the
// listeners registered for it.
//
// listenerLock guards the two lists, quoteLock the quote. Registrations run
// on their callers' threads, merges and fan-outs on the market-data
// manager's thread; whoever calls listeners takes copies of the lists (and of
// the quote) under the locks and calls the copies after releasing them.
// instrumentID is written once, before the slot is published through the
// table's index, and read-only afterwards.
class QuoteRegistSlot
{
public:
    using ListenerList = QList<IQuoteDataListener *>;

    // Empties both lists; nothing else of the slot changes.
    void clearListeners();
    // Copies of both lists, taken together under listenerLock.
    void copyListeners(ListenerList &full, ListenerList &simple);
    bool hasListeners();
    // A copy of the stored quote.
    InstrumentQuoteModel quoteCopy();

    ByteSpinLock listenerLock;
    ByteSpinLock quoteLock;
    // Given to an instrument; set once by the table, never cleared.
    std::atomic<bool> active{false};
    QString instrumentID;
    ListenerList simpleListeners;
    ListenerList fullListeners;
    InstrumentQuoteModel quote;
};
