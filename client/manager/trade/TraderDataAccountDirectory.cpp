/*
 * Connects the trade engine to the client's trader data by looking up accounts and relaying order
 * events. Each engine listener gets an OrderForwarder of its own, which m_forwarders owns while
 * the manager is handed only a raw pointer, so a forwarder has to leave the manager before it is
 * freed. With the manager gone, lookups come back empty and registrations return false.
 */
#include "manager/trade/TraderDataAccountDirectory.h"

#include "manager/trade/ITraderDataSingleAccountListener.h"

namespace {

// Hands the order notifications of the trader data to an engine listener.
class OrderForwarder : public ITraderDataSingleAccountListener
{
public:
    explicit OrderForwarder(LOCAccountOrderListener *target)
        : m_target(target)
    {
    }

    void orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType changeType) override
    {
        m_target->orderChanged(account, orders, changeType);
    }

    void orderError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorText,
                    const LOCOrderModel &order) override
    {
        m_target->orderError(account, source, errorId, errorText, order);
    }

    void orderAction(TraderData *account, const LOCOrderModel &order) override
    {
        m_target->orderAction(account, order);
    }

private:
    LOCAccountOrderListener *const m_target;
};

} // namespace

TraderDataAccountDirectory::TraderDataAccountDirectory(TraderDataManager *manager)
    : m_manager(manager)
{
}

TraderDataAccountDirectory::~TraderDataAccountDirectory()
{
    if (!m_manager)
        return;
    // Runs before m_forwarders is destroyed, so the manager holds no pointer to a freed forwarder.
    for (const auto &forwarder : qAsConst(m_forwarders))
        m_manager->removeSingleAccountListener(forwarder.get());
}

std::optional<TraderData> TraderDataAccountDirectory::findAccount(qint64 id)
{
    if (!m_manager)
        return std::nullopt;
    return m_manager->findTraderDataByID(QString::number(id));
}

bool TraderDataAccountDirectory::addOrderListener(LOCAccountOrderListener *listener)
{
    // A second registration must be turned away: inserting again under the same key would free the
    // forwarder the manager still points to.
    if (!m_manager || !listener || m_forwarders.contains(listener))
        return false;
    auto forwarder = std::make_shared<OrderForwarder>(listener);
    m_forwarders.insert(listener, forwarder);
    return m_manager->addSingleAccountListener(forwarder.get());
}

bool TraderDataAccountDirectory::removeOrderListener(LOCAccountOrderListener *listener)
{
    // The local pointer keeps the forwarder alive until the manager has let go of it. An unknown
    // listener yields a null pointer and so false.
    const auto forwarder = m_forwarders.take(listener);
    return forwarder && m_manager && m_manager->removeSingleAccountListener(forwarder.get());
}
