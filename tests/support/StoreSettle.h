#pragma once

#include "db/LocalStore.h"

#include <QCoreApplication>

// Waits until the store thread has run everything posted to it so far (the
// reads and writes the managers posted there), then runs the answers it
// posted back to this thread.
inline void settleStore()
{
    LocalStore::instance()->runAndWait([] {});
    QCoreApplication::processEvents();
}

// The manager's start read, posted to the store thread, settled; whether it
// read.
template <class Manager, class Init>
bool settledRead(Manager &manager, Init init)
{
    (manager.*init)();
    settleStore();
    return manager.isRead();
}
