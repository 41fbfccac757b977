/*
 * Holds one process-wide lookup behind a mutex; find copies it under the lock and calls the copy
 * afterwards, so a lookup may itself call install.
 */
#include "localctp/localunit/LOCBrokerDirectory.h"

#include <mutex>

namespace {
std::mutex g_mutex;
LOCBrokerDirectory::Lookup g_lookup;
} // namespace

void LOCBrokerDirectory::install(Lookup lookup)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lookup = std::move(lookup);
}

BrokerModel LOCBrokerDirectory::find(qint64 id)
{
    Lookup lookup;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        lookup = g_lookup;
    }
    return lookup ? lookup(id) : BrokerModel();
}
