#include "manager/trade/TraderDataRecords.h"

#include <easylogging++.h>

#include <algorithm>

TraderDataRecords::Lock TraderDataRecords::lock() const
{
    return Lock(m_mutex);
}

void TraderDataRecords::assertHeld(const Lock &held) const
{
    // A record read under another lock, or none, is a race the compiler
    // cannot see.
    Q_ASSERT(held.owns_lock() && held.mutex() == &m_mutex);
    Q_UNUSED(held);
}

TraderData *TraderDataRecords::find(const Lock &held, const QString &tradeId) const
{
    assertHeld(held);
    for (const std::unique_ptr<TraderData> &data : m_accounts) {
        if (data->tradeId == tradeId)
            return data.get();
    }
    return nullptr;
}

TraderData *TraderDataRecords::findOrLog(const Lock &held, const QString &tradeId) const
{
    TraderData *data = find(held, tradeId);
    if (!data)
        LOG(ERROR) << QStringLiteral("无法找到ID为[%1]的TraderData").arg(tradeId);
    return data;
}

const TraderDataRecords::Records &TraderDataRecords::all(const Lock &held) const
{
    assertHeld(held);
    return m_accounts;
}

TraderData *TraderDataRecords::add(const Lock &held, std::unique_ptr<TraderData> data)
{
    assertHeld(held);
    m_accounts.push_back(std::move(data));
    return m_accounts.back().get();
}

std::unique_ptr<TraderData> TraderDataRecords::take(const Lock &held, const QString &tradeId)
{
    assertHeld(held);
    auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                           [&](const std::unique_ptr<TraderData> &data) { return data->tradeId == tradeId; });
    if (it == m_accounts.end())
        return nullptr;
    std::unique_ptr<TraderData> removed = std::move(*it);
    m_accounts.erase(it);
    m_loginRefusals.remove(tradeId);
    return removed;
}

void TraderDataRecords::setLoginRefusal(const Lock &held, const QString &tradeId, const QString &refusal)
{
    assertHeld(held);
    m_loginRefusals.insert(tradeId, refusal);
}

void TraderDataRecords::dropLoginRefusal(const Lock &held, const QString &tradeId)
{
    assertHeld(held);
    m_loginRefusals.remove(tradeId);
}

std::optional<QString> TraderDataRecords::loginRefusal(const Lock &held, const QString &tradeId) const
{
    assertHeld(held);
    const auto refused = m_loginRefusals.constFind(tradeId);
    if (refused == m_loginRefusals.constEnd())
        return std::nullopt;
    return refused.value();
}

TraderData TraderDataRecords::detachedCopy(const TraderData &data)
{
    // The GUI thread changes the record's containers in place once it owns
    // them alone; a copy that still shared them with the record would be
    // read on another thread while that happens. Detaching here, under the
    // lock, gives the caller containers of its own.
    TraderData copy = data;
    copy.positions.detach();
    copy.orders.detach();
    copy.trades.detach();
    copy.exchangeRates.detach();
    copy.orderDuplicates.detach();
    copy.cancelDuplicates.detach();
    copy.orderIndex.detach();
    return copy;
}
