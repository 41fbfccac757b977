#include "manager/trade/TraderDataManager.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/ClosableVolumes.h"
#include "manager/trade/PositionBook.h"
#include "manager/trade/RiskSettingManager.h"
#include "model/AccountLedger.h"
#include "model/CloseTodayRule.h"
#include "model/UnsharedCopy.h"
#include "util/SingletonHolder.h"
#include "util/StringUtil.h"

#include <easylogging++.h>

#include <QDateTime>

#include <algorithm>
#include <cstdlib>

namespace {

enum CountAlarmKind { OrderCountAlarm, TradeCountAlarm, CancelCountAlarm };

bool isOfflineStatus(TraderStatus status)
{
    return status == TraderStatus_NotConnected || status == TraderStatus_LoginFailed
        || status == TraderStatus_Disconnected || status == TraderStatus_ConnectError;
}

} // namespace

TraderDataManager *TraderDataManager::instance()
{
    return SingletonHolder<TraderDataManager>::get(ExitOrder::TraderDataManagerPlace);
}

TraderDataManager::TraderDataManager(LOCTradeProcessManager *engine, RiskSettingManager *risk)
    : m_engine(engine), m_risk(risk), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_unitStateLookup = [this](const QString &tradeId) {
        LOCTradeProcessManager *engineManager = m_engine ? m_engine : LOCTradeProcessManager::instance();
        const std::shared_ptr<LOCTradeProcessUnit> unit = engineManager->findUnit(tradeId);
        return unit ? unit->unitState.load() : noUnit;
    };
}

TraderDataManager::~TraderDataManager() = default;

void TraderDataManager::init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    LOCTradeProcessManager *engine = m_engine ? m_engine : LOCTradeProcessManager::instance();
    connect(engine, &LOCTradeProcessManager::signalLOCTraderStatusChanged, this,
            &TraderDataManager::slotLOCTraderStatusChanged);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderAccountChanged, this,
            &TraderDataManager::slotLOCTraderAccountChanged);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderPositionInit, this,
            &TraderDataManager::slotLOCTraderPositionInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderInit, this,
            &TraderDataManager::slotLOCTraderOrderInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderTradeInit, this,
            &TraderDataManager::slotLOCTraderTradeInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderExchangeRateInit, this,
            &TraderDataManager::slotLOCTraderExchangeRateInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderSettlementInit, this,
            &TraderDataManager::slotLOCTraderSettlementInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderSettlementInfoConfirmInit, this,
            &TraderDataManager::slotLOCTraderSettlementInfoConfirmInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderInvestorsInit, this,
            &TraderDataManager::slotLOCTraderInvestorsInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, this,
            &TraderDataManager::slotLOCTraderOrderUpdate);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderError, this,
            &TraderDataManager::slotLOCTraderOrderError);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderAction, this,
            &TraderDataManager::slotLOCTraderOrderAction);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderTrade, this, &TraderDataManager::slotLOCTraderTrade);
    // Queued even from the GUI thread: a position change the engine emits
    // while a listener runs must not re-enter the intake.
    connect(engine, &LOCTradeProcessManager::signalLOCTraderPositionChanged, this,
            &TraderDataManager::slotLOCTraderPositionChanged, Qt::QueuedConnection);
    connect(engine, &LOCTradeProcessManager::signalLOCSettlementInfoQuery, this,
            &TraderDataManager::slotLOCSettlementInfoQuery);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderTradingDayChanged, this,
            &TraderDataManager::slotLOCTraderTradingDayChanged);
}

bool TraderDataManager::isInitialised() const
{
    return m_initialised;
}

void TraderDataManager::setUnitStateLookup(UnitStateLookup lookup)
{
    m_unitStateLookup = std::move(lookup);
}

void TraderDataManager::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

RiskSettingManager &TraderDataManager::risk() const
{
    return m_risk ? *m_risk : *RiskSettingManager::instance();
}

// ---- listeners -------------------------------------------------------------

void TraderDataManager::notify(const std::function<void(ITraderDataSingleAccountListener *)> &call)
{
    QList<ITraderDataSingleAccountListener *> listeners;
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        listeners = m_listeners;
    }
    for (ITraderDataSingleAccountListener *listener : listeners) {
        if (listener)
            call(listener);
    }
}

bool TraderDataManager::addSingleAccountListener(ITraderDataSingleAccountListener *listener)
{
    {
        std::lock_guard<std::mutex> lock(m_listenerMutex);
        if (m_listeners.contains(listener))
            return false;
        m_listeners.append(listener);
    }
    if (!listener)
        return true;
    struct Replay {
        TraderData *data;
        TraderStatus status;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        QList<LOCTradeModel> trades;
    };
    std::vector<Replay> replay;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<TraderData> &data : m_accounts)
            replay.push_back({data.get(), data->status, data->positions, data->orders, data->trades});
    }
    for (const Replay &r : replay)
        listener->traderStatusChanged(r.data, r.status);
    for (const Replay &r : replay)
        listener->positionChanged(r.data, r.positions, PositionChangeType_Init);
    for (const Replay &r : replay)
        listener->orderChanged(r.data, r.orders, OrderChangeType_Init);
    for (const Replay &r : replay)
        listener->tradeChanged(r.data, r.trades, TradeChangeType_Init);
    return true;
}

bool TraderDataManager::removeSingleAccountListener(ITraderDataSingleAccountListener *listener)
{
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    return m_listeners.removeOne(listener);
}

// ---- registry --------------------------------------------------------------

TraderDataManager::TraderData *TraderDataManager::findLocked(const QString &tradeId) const
{
    for (const std::unique_ptr<TraderData> &data : m_accounts) {
        if (data->tradeId == tradeId)
            return data.get();
    }
    return nullptr;
}

TraderDataManager::TraderData *TraderDataManager::findOrLog(const QString &tradeId) const
{
    TraderData *data = findLocked(tradeId);
    if (!data)
        LOG(ERROR) << QStringLiteral("无法找到ID为[%1]的TraderData").arg(tradeId);
    return data;
}

TraderDataManager::TraderData *TraderDataManager::addAccount(const AccountModel &account)
{
    const QString tradeId = QString::number(account.id);
    TraderData *added = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (findLocked(tradeId)) {
            LOG(ERROR) << QStringLiteral("在添加账户时发现账户已经存在，ID为[%1]").arg(tradeId);
            return nullptr;
        }
        auto data = std::make_unique<TraderData>();
        data->clear();
        data->tradeId = tradeId;
        data->account = account;
        added = data.get();
        m_accounts.push_back(std::move(data));
    }
    emit tradeRatioChanged();
    return added;
}

bool TraderDataManager::deleteAccount(const AccountModel &account)
{
    const QString tradeId = QString::number(account.id);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!findLocked(tradeId)) {
            LOG(ERROR) << QStringLiteral("未能找到id为[%1]的对应的账户数据，无法删除").arg(tradeId);
            return false;
        }
    }
    // Asked outside the lock: the engine takes its own.
    const int unitState = m_unitStateLookup ? m_unitStateLookup(tradeId) : noUnit;
    if (unitState != noUnit && unitState != LOCTradeProcessUnit::UnitState_Idle
        && unitState != LOCTradeProcessUnit::UnitState_Disconnecting
        && unitState != LOCTradeProcessUnit::UnitState_Disconnected)
        return false;
    std::unique_ptr<TraderData> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                               [&](const std::unique_ptr<TraderData> &data) { return data->tradeId == tradeId; });
        if (it == m_accounts.end())
            return false;
        removed = std::move(*it);
        m_accounts.erase(it);
    }
    // Views that keep the selected accounts' keys (the order entry) drop the
    // key now, not on the next quote, which would ask for it again.
    emit tradeRatioChanged();
    return true;
}

TraderDataManager::TraderData *TraderDataManager::getAccount(QString tradeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TraderData *data = findLocked(tradeId);
    if (!data)
        LOG(ERROR) << QStringLiteral("未能获取账户的数据，ID为[%1]").arg(tradeId);
    return data;
}

TraderDataManager::TraderData *TraderDataManager::getAccount(qint64 accountId)
{
    return getAccount(QString::number(accountId));
}

bool TraderDataManager::editAccount(const AccountModel &account)
{
    const QString tradeId = QString::number(account.id);
    TraderData *data = nullptr;
    bool selectedChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findLocked(tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("未能找到id为[%1]的对应的账户数据，无法修改").arg(tradeId);
            return false;
        }
        AccountModel &stored = data->account;
        stored.accountName = account.accountName;
        stored.password = account.password;
        stored.brokerId = account.brokerId;
        stored.appId = account.appId;
        stored.productInfo = account.productInfo;
        stored.authCode = account.authCode;
        stored.memo = account.memo;
        if (stored.ratio == account.ratio && stored.selected == account.selected)
            return true;
        selectedChanged = stored.selected != account.selected;
        stored.ratio = account.ratio;
        stored.selected = account.selected;
    }
    if (selectedChanged) {
        const bool selected = account.selected;
        notify([&](ITraderDataSingleAccountListener *l) { l->accountSelectedChanged(data, selected); });
    }
    emit tradeRatioChanged();
    emit tradeNumChanged();
    return true;
}

bool TraderDataManager::setAccountOuter(const QString &tradeId, bool outer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TraderData *data = findLocked(tradeId);
    if (!data)
        return false;
    data->outer = outer ? 1 : 0;
    return true;
}

void TraderDataManager::setCurrentAccount(QString tradeId, bool current)
{
    TraderData *found = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<TraderData> &data : m_accounts) {
            if (tradeId.isEmpty() ? data->account.current : data->tradeId == tradeId) {
                found = data.get();
                break;
            }
        }
    }
    if (!found)
        return;
    const bool flag = tradeId.isEmpty() ? true : current;
    notify([&](ITraderDataSingleAccountListener *l) { l->currentAccountChanged(found, flag); });
}

QList<TraderDataManager::TraderData> TraderDataManager::getAllTraderData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<TraderData> all;
    for (const std::unique_ptr<TraderData> &data : m_accounts)
        all.append(detachedCopy(*data));
    return all;
}

QList<TraderDataManager::TraderData *> TraderDataManager::getSelectedTraderData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<TraderData *> selected;
    for (const std::unique_ptr<TraderData> &data : m_accounts) {
        if (data->account.selected)
            selected.append(data.get());
    }
    return selected;
}

TraderDataManager::TraderData TraderDataManager::detachedCopy(const TraderData &data)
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

std::optional<TraderDataManager::TraderData> TraderDataManager::findTraderDataByID(const QString &tradeId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const TraderData *data = findOrLog(tradeId))
        return detachedCopy(*data);
    return std::nullopt;
}

AccountModel TraderDataManager::accountForSignal(const AccountModel &account)
{
    AccountModel copy = account;
    copy.password.clear();
    return copy;
}

// ---- intake helpers --------------------------------------------------------

void TraderDataManager::stamp(const TraderData &data, LOCOrderModel &order) const
{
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

bool TraderDataManager::staleOrder(const TraderData &data, int index, const LOCOrderModel &received)
{
    if (AccountLedger::isNewerReport(data.orders.at(index).progress(), received.progress()))
        return false;
    LOG(INFO) << QStringLiteral("报单回报早于已有的报单状态，不做处理:%1，状态:%2，已成交:%3")
                     .arg(received.orderKey, QString(QChar(received.status)))
                     .arg(received.volumeTraded);
    return true;
}

void TraderDataManager::mergeOrder(TraderData &data, int index, const LOCOrderModel &received)
{
    data.setOrderStatus(index, received.status);
    LOCOrderModel &stored = data.orders[index];
    stored.limitPrice = received.limitPrice;
    stored.tradedAveragePrice = received.tradedAveragePrice;
    // The texts are replaced where the race detector sees the old ones
    // dropped: the engines' threads hold copies that share them.
    UnsharedCopy::replace(stored.insertTime, received.insertTime);
    stored.volumeTraded = AccountLedger::tradedAfter(stored.volumeTraded, received.volumeTraded);
    stored.volume = received.volume;
    stored.volumeRemaining = received.volumeRemaining;
    UnsharedCopy::replace(stored.statusMessage, received.statusMessage);
    stored.isOwnSession = received.isOwnSession;
    stored.orderRef = received.orderRef;
    UnsharedCopy::replace(stored.orderSysId, received.orderSysId);
}

TraderDataManager::CountAlarms TraderDataManager::checkCountAlarm(TraderData &data) const
{
    const RiskSettingManager &settings = risk();
    CountAlarms alarms;
    const struct {
        int kind;
        int limit;
        int count;
        bool *alarmed;
    } checks[] = {
        {OrderCountAlarm, settings.orderCountLimit.load(), data.orderCount, &data.orderCountAlarmed},
        {TradeCountAlarm, settings.tradeCountLimit.load(), data.tradeCount, &data.tradeCountAlarmed},
        {CancelCountAlarm, settings.cancelCountLimit.load(), data.cancelCount, &data.cancelCountAlarmed},
    };
    for (const auto &check : checks) {
        if (check.limit > 0 && check.count >= check.limit && !*check.alarmed) {
            *check.alarmed = true;
            alarms.push_back({check.kind, data.tradeId, accountForSignal(data.account), check.limit, check.count});
        }
    }
    return alarms;
}

TraderDataManager::CountAlarms TraderDataManager::recount(TraderData &data) const
{
    data.refreshCounts();
    return checkCountAlarm(data);
}

void TraderDataManager::emitCountAlarms(const CountAlarms &alarms)
{
    for (const CountAlarm &alarm : alarms) {
        switch (alarm.kind) {
        case OrderCountAlarm:
            emit accountOrderCountAlarm(alarm.tradeId, alarm.account, alarm.limit, alarm.count);
            break;
        case TradeCountAlarm:
            emit accountTradeCountAlarm(alarm.tradeId, alarm.account, alarm.limit, alarm.count);
            break;
        default:
            emit accountCancelCountAlarm(alarm.tradeId, alarm.account, alarm.limit, alarm.count);
            break;
        }
    }
}

// ---- intake slots (GUI thread) ---------------------------------------------

void TraderDataManager::slotLOCTraderStatusChanged(QString tradeId, TraderStatus status)
{
    LOG(INFO) << QStringLiteral("收到slotLOCTraderStatusChanged. traderid[%1], status[%2]")
                     .arg(tradeId)
                     .arg(static_cast<int>(status));
    TraderData *data = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (data) {
            if (data->status == status)
                return;
            data->status = status;
            if (isOfflineStatus(status))
                data->clearTradeData();
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit状态时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->traderStatusChanged(data, status); });
    emit tradeNumChanged();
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
            for (LOCInvestorPositionModel &position : positions)
                PositionBook::stamp(position, ownerOf(*data));
            data->positions.append(positions);
            whole = data->positions;
        }
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit position时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->positionChanged(data, whole, PositionChangeType_Init); });
}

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
        if (data && !investors.isEmpty()) {
            data->account.investorName = investors.first().investorName;
            status = data->status;
        }
    }
    if (!data || investors.isEmpty()) {
        LOG(ERROR) << QStringLiteral("在更新local tradeunit investors init时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->traderStatusChanged(data, status); });
}

void TraderDataManager::slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order, OrderModelChangeType changeType)
{
    if (changeType != ORDER_MODEL_CHANGE_TYPE_UPDATE && changeType != ORDER_MODEL_CHANGE_TYPE_ADD) {
        LOG(ERROR) << QStringLiteral("无法识别的local tradeunit ordermodel更新，ID:[%1], updateType:[%2]")
                          .arg(tradeId)
                          .arg(static_cast<int>(changeType));
        return;
    }
    TraderData *data = nullptr;
    LOCOrderModel changed;
    CountAlarms alarms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在更新local tradeunit order时出现了错误，ID:[%1], updateType:[%2]")
                              .arg(tradeId)
                              .arg(static_cast<int>(changeType));
            return;
        }
        if (changeType == ORDER_MODEL_CHANGE_TYPE_UPDATE) {
            const int index = data->indexOfOrder(order.orderKey);
            if (index < 0) {
                LOG(ERROR) << QStringLiteral("未能找到对应的local tradeunit ordermodel，orderID:[%1]").arg(order.orderKey);
                return;
            }
            LOCOrderModel &stored = data->orders[index];
            if (bringsOnlyTradedAveragePrice(stored, order))
                stored.tradedAveragePrice = order.tradedAveragePrice;
            else if (staleOrder(*data, index, order))
                return;
            else
                mergeOrder(*data, index, order);
            changed = data->orders.at(index);
        } else if (const int refused = data->indexOfOrder(order.orderKey); refused >= 0) {
            // One entry a key: the broker returned an order it had refused
            // by an answer, which the record holds already.
            mergeOrder(*data, refused, order);
            changed = data->orders.at(refused);
            changeType = ORDER_MODEL_CHANGE_TYPE_UPDATE;
        } else {
            stamp(*data, order);
            data->appendOrder(order);
            changed = order;
        }
        alarms = checkCountAlarm(*data);
    }
    emitCountAlarms(alarms);
    const OrderChangeType type = changeType == ORDER_MODEL_CHANGE_TYPE_UPDATE ? OrderChangeType_Update : OrderChangeType_Add;
    const QList<LOCOrderModel> list{changed};
    notify([&](ITraderDataSingleAccountListener *l) { l->orderChanged(data, list, type); });
}

void TraderDataManager::slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId,
                                                QString errorMsg, LOCOrderModel order)
{
    TraderData *data = nullptr;
    TradeOrderErrorSourceType source = TradeOrderErrorSourceType_RtnOrder;
    LOCOrderModel reported = order;
    CountAlarms alarms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在local tradeunit order error回调时出现了错误，ID:[%1], errorType:[%2]")
                              .arg(tradeId)
                              .arg(static_cast<int>(errType));
            return;
        }
        switch (errType) {
        case LOCRtnErrOrderType_RtnOrder: {
            const int index = data->indexOfOrder(order.orderKey);
            if (index < 0) {
                LOG(ERROR) << QStringLiteral("在local tradeunit order error回调时无法找到对应的order,orderid=[%1]")
                                  .arg(order.orderKey);
                return;
            }
            if (staleOrder(*data, index, order))
                return;
            mergeOrder(*data, index, order);
            reported = data->orders.at(index);
            alarms = checkCountAlarm(*data);
            break;
        }
        case LOCRtnErrOrderType_RspOrderInsert:
        case LOCRtnErrOrderType_ErrRtnOrderInsert:
            source = errType == LOCRtnErrOrderType_RspOrderInsert ? TradeOrderErrorSourceType_RspOrderInsert
                                                                  : TradeOrderErrorSourceType_ErrRtnOrderInsert;
            // A broker may refuse with either answer alone, and the adapter
            // passes on only the first of the two: the refused order stands
            // in the account's list, under its account, whichever came.
            stamp(*data, reported);
            if (data->indexOfOrder(order.orderKey) < 0) {
                data->prependOrder(reported);
                alarms = checkCountAlarm(*data);
            }
            break;
        case LOCRtnErrOrderType_RspOrderAction:
            if (data->indexOfOrder(order.orderKey) >= 0)
                LOG(DEBUG) << QStringLiteral("在local tradeunit order error回调时找到了order,orderid=[%1]")
                                  .arg(order.orderKey);
            return;
        default:
            return;
        }
    }
    emitCountAlarms(alarms);
    notify([&](ITraderDataSingleAccountListener *l) { l->orderError(data, source, errorId, errorMsg, reported); });
}

void TraderDataManager::slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order)
{
    TraderData *data = nullptr;
    LOCOrderModel merged;
    CountAlarms alarms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在local tradeunit order cancel回调时出现了错误，ID:[%1]").arg(tradeId);
            return;
        }
        const int index = data->indexOfOrder(order.orderKey);
        if (index < 0) {
            LOG(ERROR) << QStringLiteral("在local tradeunit order action回调时无法找到对应的order,orderid=[%1]")
                              .arg(order.orderKey);
            return;
        }
        if (staleOrder(*data, index, order))
            return;
        mergeOrder(*data, index, order);
        merged = data->orders.at(index);
        alarms = checkCountAlarm(*data);
    }
    emitCountAlarms(alarms);
    notify([&](ITraderDataSingleAccountListener *l) { l->orderAction(data, merged); });
}

void TraderDataManager::slotLOCTraderTrade(QString tradeId, LOCTradeModel trade)
{
    TraderData *data = nullptr;
    CountAlarms alarms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在local tradeunit trade回调时出现了错误，ID:[%1], tradeID:[%2]")
                              .arg(tradeId, trade.tradeIdOfFill);
            return;
        }
        stamp(*data, trade);
        data->prependFill(trade);
        alarms = checkCountAlarm(*data);
    }
    if (trade.offset == LOCTradeOffsetType_Open)
        emit openSoundRequested();
    else
        emit closeSoundRequested();
    emitCountAlarms(alarms);
    const QList<LOCTradeModel> list{trade};
    notify([&](ITraderDataSingleAccountListener *l) { l->tradeChanged(data, list, TradeChangeType_Add); });
}

void TraderDataManager::slotLOCTraderTradingDayChanged(QString tradeId, QString tradingDay)
{
    LOG(INFO) << QStringLiteral("收到slotLOCTraderTradingDayChanged. traderid[%1], tradingDay[%2]").arg(tradeId, tradingDay);
    TraderData *data = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在更新local tradeunit交易日时出现了错误，ID为[%1]").arg(tradeId);
            return;
        }
        data->rollToDay(tradingDay);
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->tradingDayChanged(data, tradingDay); });
    emit tradeNumChanged();
}

void TraderDataManager::slotLOCTraderPositionChanged(QString tradeId, QList<LOCInvestorPositionModel> positions,
                                                     PositionModelChangeType changeType)
{
    TraderData *data = nullptr;
    std::optional<PositionBook::Change> change;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("在更新local tradeunit position时出现了错误，ID为[%1]").arg(tradeId);
            return;
        }
        // A change a unit sent just before it stopped comes through the
        // queue after the stop's status, told on this thread, cleared the
        // account: it belongs to the session that ended.
        if (data->status == TraderStatus_Disconnected)
            return;
        change = PositionBook::apply(data->positions, positions, changeType, ownerOf(*data));
    }
    if (change)
        notify([&](ITraderDataSingleAccountListener *l) { l->positionChanged(data, change->reported, change->type); });
}

void TraderDataManager::slotLOCSettlementInfoQuery(const QString &tradeId, const LOCSettlementInfo &info)
{
    TraderData *data = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        data = findOrLog(tradeId);
    }
    if (!data) {
        LOG(ERROR) << QStringLiteral("在local tradeunit settlement query回调时出现了错误，ID为[%1]").arg(tradeId);
        return;
    }
    notify([&](ITraderDataSingleAccountListener *l) { l->settlementInfoQueried(data, info); });
}

// ---- limits and guards (any thread) ----------------------------------------

TraderDataManager::OrderTestProcessingResult TraderDataManager::orderTest(const QString &tradeId)
{
    const RiskSettingManager &settings = risk();
    OrderTestThresholdResult threshold = OrderTestThresholdResult_None;
    OrderTestProcessingResult result = OrderTestProcessingResult_Allow;
    AccountModel account;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const TraderData *data = findOrLog(tradeId);
        if (!data)
            return OrderTestProcessingResult_NoAccount;
        account = accountForSignal(data->account);
        const struct {
            OrderTestThresholdResult threshold;
            int limit;
            int action;
            int count;
        } limits[] = {
            {OrderTestThresholdResult_OrderCount, settings.orderCountLimit.load(), settings.orderCountAction.load(),
             data->orderCount},
            {OrderTestThresholdResult_TradeCount, settings.tradeCountLimit.load(), settings.tradeCountAction.load(),
             data->tradeCount},
            {OrderTestThresholdResult_CancelCount, settings.cancelCountLimit.load(),
             settings.cancelCountAction.load(), data->cancelCount},
        };
        // Every reached limit is weighed: one that forbids orders wins over an
        // earlier one that only warns, which would otherwise mask the ban.
        for (const auto &limit : limits) {
            if (limit.limit <= 0 || limit.count < limit.limit)
                continue;
            if (limit.action == 1) {
                threshold = limit.threshold;
                result = OrderTestProcessingResult_Forbid;
                break;
            }
            if (threshold == OrderTestThresholdResult_None)
                threshold = limit.threshold;
        }
    }
    emit accountOrderJudgement(tradeId, account, threshold, result);
    return result;
}

bool TraderDataManager::checkOrderDuplication(const QString &tradeId, const QString &instrumentId,
                                              LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                              double price, int volume)
{
    const RiskSettingManager &settings = risk();
    const qint64 now = m_clock();
    OrderDuplicationResult verdict;
    AccountModel account;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        TraderData *data = findOrLog(tradeId);
        if (!data)
            return false;
        verdict = data->checkOrderDuplication(instrumentId, direction, offset, price, volume, now,
                                              settings.openRepeatInterval.load(), settings.closeRepeatInterval.load());
        if (!verdict.duplicate)
            return false;
        account = accountForSignal(data->account);
    }
    emit accountOrderDuplication(tradeId, account, instrumentId, direction, offset, price, volume, 0, verdict.count);
    return true;
}

bool TraderDataManager::checkOrderCancelDuplication(const QString &tradeId, const QString &orderKey)
{
    const int window = risk().cancelRepeatInterval.load();
    const qint64 now = m_clock();
    int count = 0;
    AccountModel account;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        TraderData *data = findOrLog(tradeId);
        if (!data)
            return false;
        auto entry = data->cancelDuplicates.find(orderKey);
        if (entry == data->cancelDuplicates.end() || window <= 0 || std::llabs(entry->firstTime - now) >= window) {
            data->cancelDuplicates.insert(orderKey, OrderDuplicationRecord{now, 1});
            return false;
        }
        count = ++entry->count;
        account = accountForSignal(data->account);
    }
    emit accountOrderCancelDuplication(tradeId, account, orderKey, count);
    return true;
}

// ---- closable positions ----------------------------------------------------

bool TraderDataManager::closeTodayRuleApplies(const QString &instrumentId)
{
    bool instrumentFound = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentId, &instrumentFound);
    if (!instrumentFound)
        return false;
    bool productFound = false;
    const ProductModel product = MarketProductManager::instance()->getProductModel(instrument, &productFound);
    return productFound && CloseTodayRule::appliesTo(product.exchange);
}

QPair<TraderDataManager::AccountPositionDataDetail, bool>
TraderDataManager::getAccountPositionInfo(qint64 accountId, const QString &instrumentId)
{
    const QString tradeId = QString::number(accountId);
    AccountPositionDataDetail detail;
    // The market tables and the legs' own queries are asked before the lock
    // is taken; the record is then read in place under it.
    const bool combination = StringUtil::isCombinationInstrumentID(instrumentId);
    if (combination) {
        bool found = false;
        const CombinationInstrumentModel legs =
            MarketCombinationManager::instance()->getCombinationInstrumentModel(instrumentId, &found);
        if (found) {
            const auto first = getAccountPositionInfo(accountId, legs.leg1.instrumentID);
            const auto second = getAccountPositionInfo(accountId, legs.leg2.instrumentID);
            if (first.second && second.second)
                detail = ClosableVolumes::ofCombination(first.first, second.first);
        }
    }
    const bool separatePools = closeTodayRuleApplies(instrumentId);
    std::lock_guard<std::mutex> lock(m_mutex);
    const TraderData *data = findOrLog(tradeId);
    if (!data)
        return qMakePair(AccountPositionDataDetail(), false);
    if (!combination)
        detail = ClosableVolumes::ofPositions(data->positions, instrumentId);
    ClosableVolumes::takeWorkingCloses(detail, data->orders, instrumentId, accountId, separatePools);
    return qMakePair(detail, true);
}

QList<InstrumentModel> TraderDataManager::getTradingInstrumentList() const
{
    QStringList ids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<TraderData> &data : m_accounts) {
            if (data->status != TraderStatus_Normal)
                continue;
            for (const LOCInvestorPositionModel &position : data->positions) {
                if (!ids.contains(position.instrumentId))
                    ids.append(position.instrumentId);
            }
            for (const LOCOrderModel &order : data->orders) {
                if (!ids.contains(order.instrumentId))
                    ids.append(order.instrumentId);
            }
        }
    }
    QList<InstrumentModel> instruments;
    for (const QString &id : ids) {
        bool found = false;
        const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(id, &found);
        if (found)
            instruments.append(instrument);
    }
    return instruments;
}
