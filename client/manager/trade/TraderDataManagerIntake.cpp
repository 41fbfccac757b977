// The trade engine's lists as TraderDataManager takes them in (GUI
// thread): the account's status, funds, positions, orders, fills,
// settlement and investors of a login, and the helpers every intake slot
// shares.
#include "manager/trade/TraderDataManager.h"

#include "manager/trade/PositionBook.h"
#include "model/UnsharedCopy.h"
#include "util/CodeText.h"

#include <easylogging++.h>

namespace {

// Decides two things when a status arrives: whether the account's trade data is dropped and
// whether a stored login refusal is kept. TraderStatus_Disconnecting is not in the set, so an
// account that is still closing keeps its data until a later status reports it offline.
bool isOfflineStatus(TraderStatus status)
{
    return status == TraderStatus_NotConnected || status == TraderStatus_LoginFailed
        || status == TraderStatus_Disconnected || status == TraderStatus_ConnectError;
}

} // namespace

// ---- intake helpers --------------------------------------------------------

void TraderDataManager::stamp(const TraderData &data, LOCOrderModel &order) const
{
    // Overwrites whatever the engine sent with the record's own id and name, so a copy of the
    // order can be traced to its account without the record.
    order.tradeId = data.tradeId;
    order.accountName = data.account.accountName;
}

void TraderDataManager::stamp(const TraderData &data, LOCTradeModel &trade) const
{
    trade.tradeId = data.tradeId;
    trade.accountName = data.account.accountName;
}

PositionBook::Owner TraderDataManager::ownerOf(const TraderData &data)
{
    return {data.tradeId, data.account.accountName};
}

// Carries the fields listed here from the booked order to the stored one at index, which must be a
// valid position in data.orders. Fields left out, such as tradeId and accountName, keep their
// stored values, so the stamp survives. It takes no lock itself, so a caller working on a shared
// record must already hold the mutex.
void TraderDataManager::mirrorOrder(TraderData &data, int index, const LOCOrderModel &booked)
{
    data.setOrderStatus(index, booked.status);
    // The non-const access detaches the list if a copy still shares it, so lists handed out
    // earlier keep their old values.
    LOCOrderModel &stored = data.orders[index];
    stored.limitPrice = booked.limitPrice;
    stored.tradedAveragePrice = booked.tradedAveragePrice;
    // The texts are replaced where the race detector sees the old ones
    // dropped: the engines' threads hold copies that share them.
    UnsharedCopy::replace(stored.insertTime, booked.insertTime);
    stored.volumeTraded = booked.volumeTraded;
    stored.volume = booked.volume;
    stored.volumeRemaining = booked.volumeRemaining;
    UnsharedCopy::replace(stored.statusMessage, booked.statusMessage);
    stored.isOwnSession = booked.isOwnSession;
    stored.orderRef = booked.orderRef;
    UnsharedCopy::replace(stored.orderSysId, booked.orderSysId);
}

// ---- intake slots (GUI thread) ---------------------------------------------

void TraderDataManager::slotLOCTraderStatusChanged(QString tradeId, TraderStatus status)
{
    LOG(INFO) << QStringLiteral("收到slotLOCTraderStatusChanged. traderid[%1], status[%2]")
                     .arg(tradeId)
                     .arg(static_cast<int>(status));
    TraderData *data = nullptr;
    {
        // The scope ends before the listeners are called. std::mutex is not recursive, so a
        // listener that came back through statusText, for instance, would deadlock if the lock
        // were still held.
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data) {
            // A repeated status ends here: no listener is called and tradeNumChanged is not
            // emitted.
            if (data->status == status)
                return;
            data->status = status;
            // Clearing comes before the listeners are told, so they find the record already
            // cleared. The position, order and trade init slots append to their lists, so they
            // rely on the old entries being gone before a new login delivers its own.
            if (isOfflineStatus(status))
                data->clearTradeData();
            // A new attempt: the refusal of the last one no longer holds.
            if (status != TraderStatus_Disconnecting && !isOfflineStatus(status))
                m_loginRefusals.remove(tradeId);
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit状态时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->traderStatusChanged(data, status); });
    emit tradeNumChanged();
}

// Works whether the refusal comes before or after the matching TraderStatus_LoginFailed, because
// the status slot keeps a stored refusal on every offline status.
void TraderDataManager::slotLOCTraderLoginRefused(QString tradeId, QString refusal)
{
    TraderData *data = nullptr;
    TraderStatus status = TraderStatus_NotConnected;
    QString accountName;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (!data)
            return;
        m_loginRefusals.insert(tradeId, refusal);
        // Status and name are copied under the lock, so the log line and the listeners use values
        // read together with the record.
        status = data->status;
        accountName = data->account.accountName;
    }
    LOG(ERROR) << QStringLiteral("账户%1登录被拒绝：%2").arg(accountName, refusal);
    // The status stays; the views read its text again.
    notify([&](ITraderDataSingleAccountListener *l) { l->traderStatusChanged(data, status); });
}

QString TraderDataManager::statusText(const QString &tradeId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TraderData *data = findLocked(tradeId);
    if (!data)
        return QString();
    const auto refused = m_loginRefusals.constFind(tradeId);
    // While the status is TraderStatus_Normal a stored refusal is passed over, so a logged-in
    // account never shows one. With a refusal stored, TraderStatus_LoginFailed gives the broker's
    // words and TraderStatus_Normal gives the state's own text.
    if (refused != m_loginRefusals.constEnd() && data->status != TraderStatus_Normal)
        return refused.value();
    return connectionStateText(data->status);
}

void TraderDataManager::slotLOCTraderAccountChanged(QString tradeId, LOCTradingAccountModel account, bool init)
{
    TraderData *data = nullptr;
    LOCTradingAccountModel stored;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data) {
            data->tradingAccount = account;
            stored = data->tradingAccount;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit account时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    // Listeners get the opposite flag: init true, the first figures, arrives as updated false.
    const bool updated = !init;
    notify([&](ITraderDataSingleAccountListener *l) { l->tradingAccountChanged(data, stored, updated); });
    emit tradeNumChanged();
}

void TraderDataManager::slotLOCTraderPositionInit(QString tradeId, QList<LOCInvestorPositionModel> positions)
{
    TraderData *data = nullptr;
    QList<LOCInvestorPositionModel> whole;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data) {
            // positions is the slot's own copy, so stamping it here leaves the sender's list
            // alone, and both the record and the listeners get stamped entries.
            for (LOCInvestorPositionModel &position : positions)
                PositionBook::stamp(position, ownerOf(*data));
            data->positions.append(positions);
            // Listeners receive the full list, not just this batch: with 3 positions stored and 2
            // arriving, whole holds 5. The copy shares its data with the record until either is
            // written to, so taking it under the lock is cheap.
            whole = data->positions;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit position时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->positionChanged(data, whole, PositionChangeType_Init); });
}

// Replaces the earlier rates instead of appending, so an empty list leaves the account without
// any. No listener is called.
void TraderDataManager::slotLOCTraderExchangeRateInit(QString tradeId, QList<LOCInstrumentExchangeRate> rates)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (TraderData *data = findOrLog(tradeId))
        data->exchangeRates = rates;
    else
        LOG(ERROR) << QStringLiteral("在更新local tradeunit exchange rate init时出现了错误，ID为[%1]").arg(tradeId);
}

void TraderDataManager::slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders)
{
    TraderData *data = nullptr;
    QList<LOCOrderModel> whole;
    CountAlarms alarms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data) {
            for (LOCOrderModel &order : orders) {
                stamp(*data, order);
                data->orders.append(order);
            }
            // Both flags are lowered before recount, so an alarm raised for the earlier list does
            // not count as already given for this one. The counting runs once after the loop, not
            // per order.
            data->orderCountAlarmed = false;
            data->cancelCountAlarmed = false;
            alarms = recount(*data);
            whole = data->orders;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit order init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    // The alarms were only collected under the lock; emitting them here lets a connected slot call
    // back into the manager.
    emitCountAlarms(alarms);
    notify([&](ITraderDataSingleAccountListener *l) { l->orderChanged(data, whole, OrderChangeType_Init); });
}

void TraderDataManager::slotLOCTraderTradeInit(QString tradeId, QList<LOCTradeModel> trades)
{
    TraderData *data = nullptr;
    QList<LOCTradeModel> whole;
    CountAlarms alarms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data) {
            for (LOCTradeModel &trade : trades) {
                stamp(*data, trade);
                data->trades.append(trade);
            }
            // Only the trade flag is lowered; the order and cancel flags belong to
            // slotLOCTraderOrderInit.
            data->tradeCountAlarmed = false;
            alarms = recount(*data);
            whole = data->trades;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit trade init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    emitCountAlarms(alarms);
    notify([&](ITraderDataSingleAccountListener *l) { l->tradeChanged(data, whole, TradeChangeType_Init); });
}

void TraderDataManager::slotLOCTraderSettlementInit(QString tradeId, QString content)
{
    TraderData *data = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data)
            data->settlementInfo = content;
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit settlement init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->settlementInfoChanged(data, content); });
}

void TraderDataManager::slotLOCTraderSettlementInfoConfirmInit(QString tradeId, LOCSettlementInfoConfirm confirm,
                                                               bool unconfirmed)
{
    TraderData *data = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data) {
            // Both values change under one lock, so a copy taken by another thread never pairs a
            // new confirmation with the old flag.
            data->settlementInfoConfirm = confirm;
            data->settlementUnconfirmed = unconfirmed;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit settlement confirm info init时出现了错误，ID为[%1]")
                          .arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->settlementInfoConfirmChanged(data, confirm, unconfirmed); });
}

void TraderDataManager::slotLOCTraderInvestorsInit(QString tradeId, QList<LOCInvestor> investors)
{
    TraderData *data = nullptr;
    TraderStatus status = TraderStatus_NotConnected;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        // Only the first investor's name is used. An empty list leaves the stored name as it was
        // and ends in the error branch below, without calling a listener.
        if (data && !investors.isEmpty()) {
            data->account.investorName = investors.first().investorName;
            status = data->status;
        }
    }
    if (!data || investors.isEmpty()) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit investors init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    // The status has not changed; the call is repeated so that listeners look at the record again
    // and can pick up the new investor name.
    notify([&](ITraderDataSingleAccountListener *l) { l->traderStatusChanged(data, status); });
}
