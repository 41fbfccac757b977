#pragma once

#include <functional>
#include <memory>

class LOCCTPObjectBase;
class LOCTraderCallbackBase;

// Who builds the broker adapter of each kind. The trade engine sits below
// the adapters' libraries, so each adapter library (or the application)
// installs its creators here; a kind without a creator cannot be built and
// the trading unit refuses to start it. Install and create may run on any
// thread.
class LOCCTPObjectFactory
{
public:
    using Creator = std::function<LOCCTPObjectBase *(LOCTraderCallbackBase *callback)>;

    // Replaces the creator of that kind (1-7); an empty creator uninstalls.
    // Kinds outside 1-7 are ignored.
    static void install(int kind, Creator creator);
    // A new adapter of that kind reporting to callback, owned by the caller;
    // null when no creator is installed or the creator gave none.
    static std::shared_ptr<LOCCTPObjectBase> create(int kind, LOCTraderCallbackBase *callback);
};
