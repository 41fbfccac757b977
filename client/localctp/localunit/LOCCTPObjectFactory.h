#pragma once

#include "localctp/localunit/LOCCTPObjectBase.h"

#include <functional>
#include <memory>

class LOCTraderCallbackBase;

// Builds the broker adapter of a kind (LOCCTPObjectType) for a trading unit.
// The adapters live in libraries above the trade engine, so each installs
// the makers of its kinds at start-up instead of the engine linking them.
// Safe on any thread; a maker is called outside the factory's lock.
class LOCCTPObjectFactory
{
public:
    using Maker = std::function<std::unique_ptr<LOCCTPObjectBase>(LOCTraderCallbackBase *)>;

    // An empty maker uninstalls the kind.
    static void install(int kind, Maker maker);

    // A new adapter of that kind reporting to callback; null when no maker
    // is installed for the kind.
    static std::unique_ptr<LOCCTPObjectBase> create(int kind, LOCTraderCallbackBase *callback);
};
