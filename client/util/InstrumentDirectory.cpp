/*
 * Publishes one process-wide directory pointer through which lookup forwards its queries.
 */
#include "util/InstrumentDirectory.h"

#include <atomic>

namespace {
std::atomic<const InstrumentDirectory *> g_directory{nullptr};
} // namespace

void InstrumentDirectory::install(const InstrumentDirectory *directory)
{
    g_directory.store(directory, std::memory_order_release);
}

const InstrumentDirectory *InstrumentDirectory::installed()
{
    return g_directory.load(std::memory_order_acquire);
}

InstrumentDirectory::Entry InstrumentDirectory::lookup(const QString &instrumentID)
{
    // Loaded once, so an uninstall between the test and the call cannot yield a null call.
    const InstrumentDirectory *directory = installed();
    return directory ? directory->findInstrument(instrumentID) : Entry();
}
