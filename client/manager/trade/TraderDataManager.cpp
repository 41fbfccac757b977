#include "manager/trade/TraderDataManager.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/trade/RiskSettingManager.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <QDateTime>

#include <algorithm>

// The manager's life, the intake's wiring, the listeners and the registry
// of accounts. The intake is TraderDataManagerIntake.cpp and
// TraderDataManagerEvents.cpp, the count alarms and guards
// TraderDataManagerLimits.cpp, the closable positions
// TraderDataManagerPositions.cpp.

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
        return unit ? unit->lifecycle().unitState() : noUnit;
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
    connect(engine, &LOCTradeProcessManager::signalLOCTraderFiguresNotCurrent, this,
            &TraderDataManager::slotLOCTraderFiguresNotCurrent);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderLoginRefused, this,
            &TraderDataManager::slotLOCTraderLoginRefused);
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
        m_loginRefusals.remove(tradeId);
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
