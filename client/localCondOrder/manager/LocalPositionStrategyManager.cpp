// LocalPositionStrategyManager: its services and connections, the
// notifications it takes in, and the registry of roll-overs (adding,
// pausing, resuming, deleting, starting, quote registration).
#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/RollOverReport.h"
#include "localCondOrder/manager/RollOverStartCheck.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"

#include <QThread>

#include <easylogging++.h>

#include <chrono>

namespace {

const QString startFailedText = QStringLiteral("移仓启动失败：合约/账号状态无法交易");

LocalPositionStrategyManager::Services withDefaults(LocalPositionStrategyManager::Services services)
{
    if (!services.registrar) {
        services.registrar = [](IQuoteDataListener *listener, QStringList added, QStringList removed,
                                MarketManager::RegistCallback callback) {
            return MarketManager::instance()->registQuoteDual(listener, QuoteRegistType_Simple, true, added,
                                                              QuoteRegistType_DeregistSimple, removed, callback);
        };
    }
    const CondOrderManagers managers = services;
    if (!services.insert) {
        services.insert = [managers](const QString &tradeId, const QString &instrumentId,
                                     LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                     int volume, int orderRef, LOCTradeOrderPriceType priceType,
                                     LOCTradeHedgeType hedge, LOCTradeCommandCallback callback) {
            managers.tradeProcessManager().reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume,
                                                          orderRef, priceType, hedge, std::move(callback));
        };
    }
    if (!services.cancel) {
        services.cancel = [managers](const QString &tradeId, const QString &orderKey,
                                     LOCTradeCommandCallback callback) {
            managers.tradeProcessManager().reqOrderAction(tradeId, orderKey, std::move(callback));
        };
    }
    if (!services.timeOfDay)
        services.timeOfDay = [] { return QTime::currentTime(); };
    if (!services.monotonicMs) {
        services.monotonicMs = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    }
    return services;
}

} // namespace

LocalPositionStrategyManager *LocalPositionStrategyManager::instance()
{
    return SingletonHolder<LocalPositionStrategyManager>::get(ExitOrder::LocalPositionStrategyManagerPlace);
}

LocalPositionStrategyManager::LocalPositionStrategyManager()
    : LocalPositionStrategyManager(Services())
{
}

LocalPositionStrategyManager::LocalPositionStrategyManager(Services services)
    : m_services(withDefaults(std::move(services)))
    , quoteBook(this, &m_services.registrar, inbox.poster())
    , orders(ordersSetup())
{
    qRegisterMetaType<PositionStrategyModel>("PositionStrategyModel");
    qRegisterMetaType<QList<PositionStrategyModel>>("QList<PositionStrategyModel>");
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    qRegisterMetaType<LOCOrderModel>("LOCOrderModel");
    qRegisterMetaType<QList<LOCOrderModel>>("QList<LOCOrderModel>");
    qRegisterMetaType<QList<LOCTradeModel>>("QList<LOCTradeModel>");
}

LocalPositionStrategyManager::~LocalPositionStrategyManager()
{
    stopOwnThread();
    StopAllPositionStrategy();
}

void LocalPositionStrategyManager::init()
{
    if (initialised) {
        LOG(ERROR) << "移仓管理器已经初始化";
        return;
    }
    initialised = true;
    // Every request reaches the engine's thread through the inbox, in the
    // order raised. The trader-data notifications carry copies (the
    // account's key and its lists) and, like the dialogs' requests, do not
    // wait for the engine. A quote is queued even from the engine's own
    // thread: a registration's snapshot arrives while the engine walks its
    // roll-overs, and must not be evaluated in the middle of that walk.
    connect(this, &LocalPositionStrategyManager::signalStartPositionStrategyThread, this,
            [this] { inbox.post([this] { startTick(); }); }, Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalOrderChanged, this,
            [this](QString tradeId, QList<LOCOrderModel> orders, int type) {
                inbox.post([=] { doOrderChanged(tradeId, orders, type); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalTradeChanged, this,
            [this](QString tradeId, QList<LOCTradeModel> trades, int type) {
                inbox.post([=] { doTradeChanged(tradeId, trades, type); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalOrderError, this,
            [this](QString tradeId, int errorId, QString text, LOCOrderModel order) {
                inbox.post([=] { doOrderError(tradeId, errorId, text, order); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalSimpleQuoteChanged, this,
            [this](InstrumentQuoteModel quote) { inbox.post([=] { doSimpleQuoteChanged(quote); }); },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalDeletePositionStrategy, this,
            [this](qlonglong id) { inbox.post([=] { doDeletePositionStrategy(id); }); }, Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalUpdatePositionStrategy, this,
            [this](qlonglong id, bool pause) { inbox.post([=] { doUpdatePositionStrategy(id, pause); }); },
            Qt::DirectConnection);
    // The accounts' data the registration replays is handed over through
    // the inbox like every later notification; nothing waits for the
    // engine.
    moveToOwnThread();
    listening.store(traderData().addSingleAccountListener(this));
}

void LocalPositionStrategyManager::stopOwnThread()
{
    if (listening.exchange(false))
        traderData().removeSingleAccountListener(this);
    // Nobody may wait for the engine once its thread is gone.
    inbox.close();
    ThreadedManager::stopOwnThread();
}

void LocalPositionStrategyManager::ownThreadFinishing()
{
    if (timerId >= 0)
        killTimer(timerId);
    timerId = -1;
    // Here, not in the destructor: the thread stops run at exit before any
    // manager is deleted, so the market-data manager is still there.
    StopAllPositionStrategy();
}

quint64 LocalPositionStrategyManager::addPositionStrategy(const PositionStrategyModel &model)
{
    const quint64 request = ++lastAddRequest;
    const bool posted = inbox.post([this, model, request] {
        PositionStrategyModel added = model;
        doAddPositionStrategy(added);
        emit signalPositionStrategyAdded(request, added);
    });
    return posted ? request : 0;
}

void LocalPositionStrategyManager::runOnEngine(std::function<void()> work)
{
    inbox.postAndWait(std::move(work));
}

RollOverOrders::Setup LocalPositionStrategyManager::ordersSetup()
{
    RollOverOrders::Setup setup;
    setup.managers = &m_services;
    setup.insert = &m_services.insert;
    setup.cancel = &m_services.cancel;
    setup.monotonicMs = &m_services.monotonicMs;
    setup.quotes = &quoteBook;
    setup.links = &links;
    setup.legs = &legs;
    setup.post = inbox.poster();
    setup.announce = [this](const PositionStrategyModel &model) { announce(model); };
    setup.finishIfDone = [this](PositionStrategyModel &model) { return finishIfDone(model); };
    setup.runningChanged = [this] { checkQuoteRegist(); };
    setup.find = [this](int id) { return find(id); };
    return setup;
}

// ---- listener overrides (GUI and market-data threads) -----------------------

void LocalPositionStrategyManager::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    emit signalSimpleQuoteChanged(quote);
}

void LocalPositionStrategyManager::traderStatusChanged(TraderData *data, TraderStatus status)
{
    if (!data)
        return;
    const QString tradeId = data->tradeId;
    inbox.post([this, tradeId, status] { links.statusChanged(tradeId, status, m_services.monotonicMs()); });
}

void LocalPositionStrategyManager::settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &,
                                                                bool)
{
    if (!data)
        return;
    const QString tradeId = data->tradeId;
    inbox.post([this, tradeId] { links.confirmationTold(tradeId); });
}

void LocalPositionStrategyManager::orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                                                TraderDataManagerTypes::OrderChangeType type)
{
    // Whole lists too: after a login they tell what became of the orders.
    if (data)
        emit signalOrderChanged(data->tradeId, orders, int(type));
}

void LocalPositionStrategyManager::orderError(TraderData *data, TradeOrderErrorSourceType, int errorId,
                                              QString errorMsg, const LOCOrderModel &order)
{
    if (data)
        emit signalOrderError(data->tradeId, errorId, errorMsg, order);
}

void LocalPositionStrategyManager::orderAction(TraderData *data, const LOCOrderModel &order)
{
    if (data)
        emit signalOrderChanged(data->tradeId, {order}, int(TraderDataManagerTypes::OrderChangeType_Update));
}

void LocalPositionStrategyManager::tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                                                TraderDataManagerTypes::TradeChangeType type)
{
    // Each fill comes once as an addition, those a login's list holds that
    // were made while no unit watched included (AccountLedger).
    if (data && type == TraderDataManagerTypes::TradeChangeType_Add)
        emit signalTradeChanged(data->tradeId, trades, int(type));
}

// ---- registry -----------------------------------------------------------------

PositionStrategyModel *LocalPositionStrategyManager::find(int id)
{
    for (PositionStrategyModel &model : strategies) {
        if (model.id == id)
            return &model;
    }
    return nullptr;
}

void LocalPositionStrategyManager::announce(const PositionStrategyModel &model)
{
    emit signalUpdateTableWidget(model);
}

void LocalPositionStrategyManager::doAddPositionStrategy(PositionStrategyModel &model)
{
    model.id = nextStrategyId++;
    if (checkStrategyStartable(model)) {
        if (model.startTime < m_services.timeOfDay()) {
            model.state = PositionStrategyState_Running;
            RollOverReport::info(RollOverReport::startText(model, false));
        }
    } else {
        LogManager::instance()->addLog(LogLevelError, startFailedText);
        model.memo = startFailedText;
    }
    strategies.append(model);
    legs.add(model.id);
    if (model.rollType == 1) {
        basisRollOvers[model.closeInstrumentId].append(strategies.size() - 1);
        if (model.openInstrumentId != model.closeInstrumentId)
            basisRollOvers[model.openInstrumentId].append(strategies.size() - 1);
    }
    checkQuoteRegist();
    emit signalAddTableWidget(model);
}

void LocalPositionStrategyManager::doUpdatePositionStrategy(qlonglong id, bool pause)
{
    for (PositionStrategyModel &model : strategies) {
        if (model.id != id)
            continue;
        if (pause && model.state == PositionStrategyState_Running) {
            model.state = PositionStrategyState_Paused;
            announce(model);
            checkQuoteRegist();
            return;
        }
        if (!pause && model.state == PositionStrategyState_Paused) {
            if (!checkStrategyStartable(model)) {
                model.state = PositionStrategyState_Paused;
                LogManager::instance()->addLog(LogLevelError, startFailedText);
                return;
            }
            model.state = PositionStrategyState_Running;
            RollOverReport::info(RollOverReport::startText(model, false));
            announce(model);
            checkQuoteRegist();
            // Lots closed while paused are opened now.
            orders.sendDueOpen(model);
            return;
        }
    }
    LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的服务器数据，无法修改").arg(id);
}

void LocalPositionStrategyManager::doDeletePositionStrategy(qlonglong id)
{
    for (PositionStrategyModel &model : strategies) {
        if (model.id != id || RollOverState::hasEnded(model))
            continue;
        model.state = PositionStrategyState_Stopped;
        model.endTime = m_services.timeOfDay();
        const int unopened = legs.unopened(model.id);
        if (unopened > 0) {
            RollOverReport::error(QStringLiteral("移仓单%1已删除：平仓成交的%2手未在合约 %3 开仓")
                                      .arg(model.id)
                                      .arg(unopened)
                                      .arg(model.openInstrumentId));
        }
        announce(model);
        checkQuoteRegist();
        return;
    }
    LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的服务器数据，无法删除").arg(id);
}

bool LocalPositionStrategyManager::checkStrategyStartable(PositionStrategyModel &model)
{
    const QString refusal = RollOverStartCheck::refusal(m_services, model);
    if (refusal.isEmpty())
        return true;
    RollOverReport::error(refusal);
    model.state = PositionStrategyState_Paused;
    return false;
}

void LocalPositionStrategyManager::checkQuoteRegist()
{
    QStringList needed;
    for (const PositionStrategyModel &model : qAsConst(strategies)) {
        if (model.state != PositionStrategyState_Running)
            continue;
        for (const QString &id : {model.closeInstrumentId, model.openInstrumentId}) {
            if (!needed.contains(id))
                needed.append(id);
        }
    }
    quoteBook.keepOnly(needed);
}

bool LocalPositionStrategyManager::StopAllPositionStrategy()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped)
        return true;
    stopped = true;
    if (listening.exchange(false))
        traderData().removeSingleAccountListener(this);
    for (PositionStrategyModel &model : strategies) {
        if (!RollOverState::hasEnded(model)) {
            model.state = PositionStrategyState_Stopped;
            model.endTime = m_services.timeOfDay();
        }
    }
    quoteBook.deregisterAll();
    return true;
}

