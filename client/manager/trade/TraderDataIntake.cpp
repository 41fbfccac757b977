// The trade engine's lists as TraderDataManager takes them in (GUI
// thread): the account's status, funds, positions, orders, fills,
// settlement and investors of a login, and the helpers every intake
// shares. The live events are TraderDataIntakeEvents.cpp.
#include "manager/trade/TraderDataIntake.h"

#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "manager/trade/TraderDataListeners.h"
#include "manager/trade/TraderDataRecords.h"
#include "model/UnsharedCopy.h"
#include "util/CodeText.h"

#include <easylogging++.h>

namespace {

using Types = TraderDataManagerTypes;
using Listener = ITraderDataSingleAccountListener;

// The states in which no session is left. Disconnecting is not among them, so statusChanged keeps
// the account's data until the final status arrives.
bool isOfflineStatus(TraderStatus status)
{
    return status == TraderStatus_NotConnected || status == TraderStatus_LoginFailed
        || status == TraderStatus_Disconnected || status == TraderStatus_ConnectError;
}

} // namespace

TraderDataIntake::TraderDataIntake(TraderDataRecords &records, const TraderDataListeners &listeners,
                                   TraderDataRiskGuards &guards)
    : m_records(records), m_listeners(listeners), m_guards(guards)
{
}

// ---- intake helpers --------------------------------------------------------

void TraderDataIntake::stamp(const TraderData &data, LOCOrderModel &order)
{
    // Overwrites whatever the order arrived with, so the entries orderInit stores name the record
    // that holds them.
    order.tradeId = data.tradeId;
    order.accountName = data.account.accountName;
}

void TraderDataIntake::stamp(const TraderData &data, LOCTradeModel &trade)
{
    trade.tradeId = data.tradeId;
    trade.accountName = data.account.accountName;
}

PositionBook::Owner TraderDataIntake::ownerOf(const TraderData &data)
{
    return {data.tradeId, data.account.accountName};
}

// Brings the order at index up to date with the booked one. Fields not named here keep their
// stored values, tradeId and accountName among them. The method takes no lock and checks no range,
// so index must be a valid position in data.orders.
void TraderDataIntake::mirrorOrder(TraderData &data, int index, const LOCOrderModel &booked)
{
    data.setOrderStatus(index, booked.status);
    // The non-const access detaches data.orders from copies that still share its storage, such as
    // a list handed to listeners earlier; those keep the values they were given.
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
    stored.endInferred = booked.endInferred;
    stored.isOwnSession = booked.isOwnSession;
    stored.orderRef = booked.orderRef;
    UnsharedCopy::replace(stored.orderSysId, booked.orderSysId);
}

// ---- a login's lists (GUI thread) -----------------------------------------

void TraderDataIntake::statusChanged(const QString &tradeId, TraderStatus status)
{
    LOG(INFO) << QStringLiteral("收到slotLOCTraderStatusChanged. traderid[%1], status[%2]")
                     .arg(tradeId)
                     .arg(static_cast<int>(status));
    // The record is found and changed inside the locked scope, and listeners are called after it,
    // so a listener can read the records without running into a lock held here. The later methods
    // follow the same pattern. The pointer stays in use after the scope, so the record must not be
    // removed before the listeners have returned.
    TraderData *data = nullptr;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data) {
            // A repeated status ends the whole method: nothing is cleared and no listener hears of
            // it.
            if (data->status == status)
                return;
            data->status = status;
            // positionInit, orderInit and tradeInit append to what is there, so lists left over
            // from one login would show up again in front of the next login's. A failed login
            // passes here too but keeps its refusal, which is dropped only by a status that is
            // neither offline nor Disconnecting.
            if (isOfflineStatus(status))
                data->clearTradeData();
            // A new attempt: the refusal of the last one no longer holds.
            if (status != TraderStatus_Disconnecting && !isOfflineStatus(status))
                m_records.dropLoginRefusal(lock, tradeId);
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit状态时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    m_listeners.notify([&](Listener *l) { l->traderStatusChanged(data, status); });
    emit tradeNumChanged();
}

// Stores the text without touching the status, whichever order the two arrive in. Status and
// account name are copied under the lock, so the log and the listeners work with values from the
// same moment as the stored refusal.
void TraderDataIntake::loginRefused(const QString &tradeId, const QString &refusal)
{
    TraderData *data = nullptr;
    TraderStatus status = TraderStatus_NotConnected;
    QString accountName;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (!data)
            return;
        m_records.setLoginRefusal(lock, tradeId, refusal);
        status = data->status;
        accountName = data->account.accountName;
    }
    LOG(ERROR) << QStringLiteral("账户%1登录被拒绝：%2").arg(accountName, refusal);
    // The status stays; the views read its text again.
    m_listeners.notify([&](Listener *l) { l->traderStatusChanged(data, status); });
}

void TraderDataIntake::accountChanged(const QString &tradeId, const LOCTradingAccountModel &account, bool init)
{
    TraderData *data = nullptr;
    LOCTradingAccountModel stored;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data) {
            data->tradingAccount = account;
            // The listeners get this copy and not the record's own field, which may change once
            // the lock is released.
            stored = data->tradingAccount;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit account时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    // The listeners' flag is the reverse of the parameter: the first funds of a login come with
    // init true and are passed on as updated false.
    const bool updated = !init;
    m_listeners.notify([&](Listener *l) { l->tradingAccountChanged(data, stored, updated); });
    emit tradeNumChanged();
}

// The list may come in several batches. After a first one of 3 positions and a second of 2, the
// listeners have been given lists of 3 and then 5, because they receive the whole list and not the
// batch. The parameter is taken by value since the positions are stamped in place.
void TraderDataIntake::positionInit(const QString &tradeId, QList<LOCInvestorPositionModel> positions)
{
    TraderData *data = nullptr;
    QList<LOCInvestorPositionModel> whole;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data) {
            for (LOCInvestorPositionModel &position : positions)
                PositionBook::stamp(position, ownerOf(*data));
            data->positions.append(positions);
            // Qt's lists share their storage until one of them is written to, so this costs little
            // under the lock, and a later change to the record leaves the copy as it is.
            whole = data->positions;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit position时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    m_listeners.notify([&](Listener *l) { l->positionChanged(data, whole, Types::PositionChangeType_Init); });
}

// Replaces the rates where the lists of positions, orders and fills grow, so a second call leaves
// only its own rates. No listener is told; whoever needs the rates reads them from the record.
void TraderDataIntake::exchangeRateInit(const QString &tradeId, const QList<LOCInstrumentExchangeRate> &rates)
{
    const TraderDataRecords::Lock lock = m_records.lock();
    if (TraderData *data = m_records.findOrLog(lock, tradeId))
        data->exchangeRates = rates;
    else
        LOG(ERROR) << QStringLiteral("在更新local tradeunit exchange rate init时出现了错误，ID为[%1]").arg(tradeId);
}

// Appends like positionInit, and has the risk guards count the record again once the batch is in
// place.
void TraderDataIntake::orderInit(const QString &tradeId, QList<LOCOrderModel> orders)
{
    TraderData *data = nullptr;
    QList<LOCOrderModel> whole;
    TraderDataRiskGuards::CountAlarms alarms;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data) {
            for (LOCOrderModel &order : orders) {
                stamp(*data, order);
                data->orders.append(order);
            }
            // Both flags are lowered before recount gets the record, so an alarm given for an
            // earlier batch does not count as given for this one. The fills' flag is left alone,
            // as it belongs to tradeInit.
            data->orderCountAlarmed = false;
            data->cancelCountAlarmed = false;
            alarms = m_guards.recount(*data);
            whole = data->orders;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit order init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    // The alarms were only collected under the lock; they go out here, ahead of the order list, so
    // that their receivers don't run inside the locked scope.
    m_guards.emitCountAlarms(alarms);
    m_listeners.notify([&](Listener *l) { l->orderChanged(data, whole, Types::OrderChangeType_Init); });
}

void TraderDataIntake::tradeInit(const QString &tradeId, QList<LOCTradeModel> trades)
{
    TraderData *data = nullptr;
    QList<LOCTradeModel> whole;
    TraderDataRiskGuards::CountAlarms alarms;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data) {
            for (LOCTradeModel &trade : trades) {
                stamp(*data, trade);
                data->trades.append(trade);
            }
            // Only the fills' flag is lowered. recount looks at the same record as in orderInit,
            // and the order and cancel flags keep the state they have.
            data->tradeCountAlarmed = false;
            alarms = m_guards.recount(*data);
            whole = data->trades;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit trade init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    m_guards.emitCountAlarms(alarms);
    m_listeners.notify([&](Listener *l) { l->tradeChanged(data, whole, Types::TradeChangeType_Init); });
}

// Replaces the text as a whole, an empty one included. The listeners can be given the parameter
// itself, because it is the caller's string and not the record's.
void TraderDataIntake::settlementInit(const QString &tradeId, const QString &content)
{
    TraderData *data = nullptr;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data)
            data->settlementInfo = content;
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit settlement init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    m_listeners.notify([&](Listener *l) { l->settlementInfoChanged(data, content); });
}

void TraderDataIntake::settlementInfoConfirmInit(const QString &tradeId, const LOCSettlementInfoConfirm &confirm,
                                                 bool unconfirmed)
{
    TraderData *data = nullptr;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data) {
            // Both fields are written under one lock, so no reader finds the new confirmation
            // beside the old flag.
            data->settlementInfoConfirm = confirm;
            data->settlementUnconfirmed = unconfirmed;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit settlement confirm info init时出现了错误，ID为[%1]")
                          .arg(tradeId);
        return;
    }
    m_listeners.notify([&](Listener *l) { l->settlementInfoConfirmChanged(data, confirm, unconfirmed); });
}

// Uses the name of the first investor only; further entries are ignored. An empty list counts as a
// failure: it is logged like an unknown account and leaves the name already stored.
void TraderDataIntake::investorsInit(const QString &tradeId, const QList<LOCInvestor> &investors)
{
    TraderData *data = nullptr;
    // This starting value never reaches a listener, since the cases that leave it unset return
    // before notify.
    TraderStatus status = TraderStatus_NotConnected;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.findOrLog(lock, tradeId);
        if (data && !investors.isEmpty()) {
            data->account.investorName = investors.first().investorName;
            status = data->status;
        }
    }
    if (!data || investors.isEmpty()) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit investors init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    // The status is the one already stored. The call is repeated to tell the listeners that the
    // record behind data now has another investor name.
    m_listeners.notify([&](Listener *l) { l->traderStatusChanged(data, status); });
}
