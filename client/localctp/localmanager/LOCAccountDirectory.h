#pragma once

#include "localctp/localmanager/LOCAccountOrderListener.h"
#include "model/TraderData.h"

#include <QtGlobal>

#include <memory>
#include <optional>

// The trader data (above the trade engine) as the engine's close-and-reverse
// manager and delayed-order timer see it. The trader data installs its
// implementation at start-up; until then no account is found and no listener
// is registered.
//
// Threads: findAccount is called from any thread (the GUI thread and the
// delayed-order thread) and returns a copy taken under the trader data's own
// lock; the listener registration runs on the GUI thread.
class LOCAccountDirectory
{
public:
    virtual ~LOCAccountDirectory() = default;

    // A copy of the account with that id; empty when there is none.
    virtual std::optional<TraderData> findAccount(qint64 id) = 0;
    // Registration replays the accounts' current order lists (change type 0).
    virtual bool addOrderListener(LOCAccountOrderListener *listener) = 0;
    virtual bool removeOrderListener(LOCAccountOrderListener *listener) = 0;

    // A null directory uninstalls. Holders of the previous one keep it alive
    // until they let it go.
    static void install(std::shared_ptr<LOCAccountDirectory> directory);
    static std::shared_ptr<LOCAccountDirectory> installed();
};
