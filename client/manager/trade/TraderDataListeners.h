#pragma once

#include <QList>

#include <functional>
#include <mutex>

class ITraderDataSingleAccountListener;
class TraderDataRecords;

// The listeners registered with TraderDataManager, called in the order they
// registered. A new listener first hears every account's status,
// positions, orders and fills.
//
// Threads: registration and notify on the GUI thread; the list's own mutex
// is held only to copy it, never while a listener runs.
class TraderDataListeners
{
public:
    explicit TraderDataListeners(const TraderDataRecords &records);

    // False when the listener is registered already.
    bool add(ITraderDataSingleAccountListener *listener);
    // False when the listener was not registered.
    bool remove(ITraderDataSingleAccountListener *listener);
    // Calls every registered listener, outside any lock; the caller holds
    // none of the records' lock either.
    void notify(const std::function<void(ITraderDataSingleAccountListener *)> &call) const;

private:
    void replay(ITraderDataSingleAccountListener *listener) const;

    const TraderDataRecords &m_records;
    mutable std::mutex m_mutex;
    QList<ITraderDataSingleAccountListener *> m_listeners;
};
