#pragma once

#include "localctp/localmanager/LOCAccountDirectory.h"
#include "manager/trade/TraderDataManager.h"

#include <QMap>
#include <QPointer>

#include <memory>

class ITraderDataSingleAccountListener;

// The trader data as the trade engine's account directory: copies of the
// accounts from TraderDataManager's thread-safe accessor, and each engine
// listener registered with the manager behind a forwarder of its own.
// Installed by the client at start-up (LOCAccountDirectory::install).
//
// Threads: findAccount from any thread; the listener registration on the GUI
// thread, like the manager's own.
class TraderDataAccountDirectory : public LOCAccountDirectory
{
public:
    // Once the manager is deleted (at exit, before the engine's managers)
    // no account is found and removals have nothing left to do.
    explicit TraderDataAccountDirectory(TraderDataManager *manager);
    ~TraderDataAccountDirectory() override;

    std::optional<TraderData> findAccount(qint64 id) override;
    bool addOrderListener(LOCAccountOrderListener *listener) override;
    bool removeOrderListener(LOCAccountOrderListener *listener) override;

private:
    const QPointer<TraderDataManager> m_manager;
    QMap<LOCAccountOrderListener *, std::shared_ptr<ITraderDataSingleAccountListener>> m_forwarders;
};
