/*
 * Maps adapter kinds to makers in one mutex-guarded table, which install changes and create reads.
 */
#include "localctp/localunit/LOCCTPObjectFactory.h"

#include <map>
#include <mutex>

namespace {
struct Makers
{
    std::mutex mutex;
    std::map<int, LOCCTPObjectFactory::Maker> byKind;
};

Makers &makers()
{
    // Built on first use, so an install during static initialisation finds the map ready.
    static Makers instance;
    return instance;
}
} // namespace

void LOCCTPObjectFactory::install(int kind, Maker maker)
{
    Makers &all = makers();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (maker)
        all.byKind[kind] = std::move(maker);
    else
        all.byKind.erase(kind);
}

std::unique_ptr<LOCCTPObjectBase> LOCCTPObjectFactory::create(int kind, LOCTraderCallbackBase *callback)
{
    Maker maker;
    {
        Makers &all = makers();
        std::lock_guard<std::mutex> lock(all.mutex);
        const auto found = all.byKind.find(kind);
        if (found == all.byKind.end())
            return nullptr;
        // Copied so that the maker outlives an uninstall on another thread while it runs.
        maker = found->second;
    }
    return maker(callback);
}
