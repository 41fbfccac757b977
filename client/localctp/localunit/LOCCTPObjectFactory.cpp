#include "localctp/localunit/LOCCTPObjectFactory.h"

#include "localctp/localunit/LOCCTPObjectBase.h"
#include "localctp/localunit/LOCCTPObjectType.h"

#include <array>
#include <mutex>

namespace {

struct Registry
{
    std::mutex mutex;
    std::array<LOCCTPObjectFactory::Creator, LOCCTPObjectTypeCount + 1> creators;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void LOCCTPObjectFactory::install(int kind, Creator creator)
{
    if (kind < 1 || kind > LOCCTPObjectTypeCount)
        return;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.creators[kind] = std::move(creator);
}

std::shared_ptr<LOCCTPObjectBase> LOCCTPObjectFactory::create(int kind, LOCTraderCallbackBase *callback)
{
    if (kind < 1 || kind > LOCCTPObjectTypeCount)
        return nullptr;
    Creator creator;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        creator = r.creators[kind];
    }
    // Built outside the lock: a creator may load a vendor library.
    return creator ? std::shared_ptr<LOCCTPObjectBase>(creator(callback)) : nullptr;
}
