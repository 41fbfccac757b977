/*
 * Keeps the list of listeners and calls them one after another on the caller's thread. Both ways
 * of calling first copy what they need under a lock and then call without it, so a listener may
 * register, remove itself or read the records from inside its call. A new listener is brought up
 * to date by replay before add returns.
 */
#include "manager/trade/TraderDataListeners.h"

#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "manager/trade/TraderDataRecords.h"

#include <vector>

TraderDataListeners::TraderDataListeners(const TraderDataRecords &records) : m_records(records)
{
}

bool TraderDataListeners::add(ITraderDataSingleAccountListener *listener)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_listeners.contains(listener))
            return false;
        m_listeners.append(listener);
    }
    // A null listener takes a place in the list but is never called, here or in notify.
    if (listener)
        replay(listener);
    return true;
}

bool TraderDataListeners::remove(ITraderDataSingleAccountListener *listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.removeOne(listener);
}

void TraderDataListeners::notify(const std::function<void(ITraderDataSingleAccountListener *)> &call) const
{
    QList<ITraderDataSingleAccountListener *> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copy fixes this round: a listener removed during it is still called, so it must
        // outlive the round.
        listeners = m_listeners;
    }
    for (ITraderDataSingleAccountListener *listener : listeners) {
        if (listener)
            call(listener);
    }
}

// Goes kind by kind, not account by account: with accounts A and B the listener hears both
// statuses before the positions of A.
void TraderDataListeners::replay(ITraderDataSingleAccountListener *listener) const
{
    struct Replay {
        TraderData *data;
        TraderStatus status;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        QList<LOCTradeModel> trades;
    };
    std::vector<Replay> replay;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        for (const std::unique_ptr<TraderData> &data : m_records.all(lock))
            replay.push_back({data.get(), data->status, data->positions, data->orders, data->trades});
    }
    for (const Replay &r : replay)
        listener->traderStatusChanged(r.data, r.status);
    for (const Replay &r : replay)
        listener->positionChanged(r.data, r.positions, TraderDataManagerTypes::PositionChangeType_Init);
    for (const Replay &r : replay)
        listener->orderChanged(r.data, r.orders, TraderDataManagerTypes::OrderChangeType_Init);
    for (const Replay &r : replay)
        listener->tradeChanged(r.data, r.trades, TraderDataManagerTypes::TradeChangeType_Init);
}
