#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/OrderReturnNews.h"
#include "localCondOrder/manager/RollOverBasis.h"
#include "localCondOrder/manager/RollOverClosePlanner.h"
#include "localCondOrder/manager/RollOverReconciler.h"
#include "localCondOrder/manager/RollOverReport.h"
#include "localCondOrder/manager/RollOverStartCheck.h"
#include "localCondOrder/manager/SentOrderOutcome.h"
#include "localCondOrder/manager/QuoteRegistReply.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/EngineOrderRegistry.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CodeText.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"

#include <QDate>
#include <QThread>
#include <QTimerEvent>

#include <easylogging++.h>

#include <algorithm>
#include <chrono>

namespace {

bool hasEnded(const PositionStrategyModel &model)
{
    return model.state == PositionStrategyState_Completed || model.state == PositionStrategyState_Stopped;
}

// Whether the quote carries the price (absent is 1e8).
bool present(float price)
{
    return CondOrderPriceRule::isUsable(price);
}

void logError(const QString &text)
{
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
}

void logInfoShown(const QString &text)
{
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
}

const QString startFailedText = QStringLiteral("移仓启动失败：合约/账号状态无法交易");
const QString chaseLimitText = QStringLiteral("有开仓单超过最大追单次数，无法继续追单");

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
    // Every request reaches the engine's thread through the inbox; the
    // trader-data notifications and the adding dialog wait there until the
    // engine has taken them. A quote is queued even from the engine's own
    // thread: a registration's snapshot arrives while the engine walks its
    // roll-overs, and must not be evaluated in the middle of that walk.
    connect(this, &LocalPositionStrategyManager::signalStartPositionStrategyThread, this,
            [this] { inbox.post([this] { startTick(); }); }, Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalOrderChanged, this,
            [this](QString tradeId, QList<LOCOrderModel> orders, int type) {
                inbox.postAndWait([=] { doOrderChanged(tradeId, orders, type); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalTradeChanged, this,
            [this](QString tradeId, QList<LOCTradeModel> trades, int type) {
                inbox.postAndWait([=] { doTradeChanged(tradeId, trades, type); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalOrderError, this,
            [this](QString tradeId, int errorId, QString text, LOCOrderModel order) {
                inbox.postAndWait([=] { doOrderError(tradeId, errorId, text, order); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalSimpleQuoteChanged, this,
            [this](InstrumentQuoteModel quote) { inbox.post([=] { doSimpleQuoteChanged(quote); }); },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalAddPositionStrategy, this,
            [this](PositionStrategyModel &model) { runOnEngine([this, &model] { doAddPositionStrategy(model); }); },
            Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalDeletePositionStrategy, this,
            [this](qlonglong id) { inbox.post([=] { doDeletePositionStrategy(id); }); }, Qt::DirectConnection);
    connect(this, &LocalPositionStrategyManager::signalUpdatePositionStrategy, this,
            [this](qlonglong id, bool pause) { inbox.post([=] { doUpdatePositionStrategy(id, pause); }); },
            Qt::DirectConnection);
    // After the move: the registration replays the accounts' data through
    // the blocking hand-over, which needs the engine's thread running.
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

void LocalPositionStrategyManager::runOnEngine(std::function<void()> work)
{
    inbox.postAndWait(std::move(work));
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
    inbox.post([this, tradeId, status] { noteStatus(tradeId, status); });
}

void LocalPositionStrategyManager::settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &,
                                                                bool)
{
    if (!data)
        return;
    const QString tradeId = data->tradeId;
    inbox.post([this, tradeId] { awaitingConfirm.remove(tradeId); });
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

int LocalPositionStrategyManager::indexOf(int id) const
{
    for (int i = 0; i < strategies.size(); ++i) {
        if (strategies.at(i).id == id)
            return i;
    }
    return -1;
}

void LocalPositionStrategyManager::announce(const PositionStrategyModel &model)
{
    emit signalUpdateTableWidget(model);
}

void LocalPositionStrategyManager::reportStart(const PositionStrategyModel &model, bool timed)
{
    logInfoShown(RollOverReport::startText(model, timed));
}

void LocalPositionStrategyManager::doAddPositionStrategy(PositionStrategyModel &model)
{
    model.id = nextStrategyId++;
    if (checkStrategyStartable(model)) {
        if (model.startTime < m_services.timeOfDay()) {
            model.state = PositionStrategyState_Running;
            reportStart(model, false);
        }
    } else {
        LogManager::instance()->addLog(LogLevelError, startFailedText);
        model.memo = startFailedText;
    }
    strategies.append(model);
    progress.insert(model.id, Progress());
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
            reportStart(model, false);
            announce(model);
            checkQuoteRegist();
            // Lots closed while paused are opened now.
            sendDueOpen(model);
            return;
        }
    }
    LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的服务器数据，无法修改").arg(id);
}

void LocalPositionStrategyManager::doDeletePositionStrategy(qlonglong id)
{
    for (PositionStrategyModel &model : strategies) {
        if (model.id != id || hasEnded(model))
            continue;
        model.state = PositionStrategyState_Stopped;
        model.endTime = m_services.timeOfDay();
        const int unopened = progress.value(model.id).openDue;
        if (unopened > 0) {
            logError(QStringLiteral("移仓单%1已删除：平仓成交的%2手未在合约 %3 开仓")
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
    logError(refusal);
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
    QStringList removed;
    for (const QString &id : quotes.keys()) {
        if (!needed.contains(id)) {
            removed.append(id);
            quotes.remove(id);
        }
    }
    QStringList added;
    for (const QString &id : qAsConst(needed)) {
        if (!quotes.contains(id)) {
            added.append(id);
            quotes.insert(id, InstrumentQuoteModel());
        }
    }
    // A task of its own: a registration waits for the market-data server's
    // answer with the thread's events running, and the quotes and reports
    // handled meanwhile must not find the engine in the middle of a walk of
    // its roll-overs or a change of one.
    inbox.post([this, added, removed] {
        for (const QString &id : added)
            registeredIds.insert(id);
        for (const QString &id : removed)
            registeredIds.remove(id);
        m_services.registrar(this, added, removed, &QuoteRegistReply::log);
    });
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
        if (!hasEnded(model)) {
            model.state = PositionStrategyState_Stopped;
            model.endTime = m_services.timeOfDay();
        }
    }
    // Registrations still waiting in the closed inbox never went out.
    if (!registeredIds.isEmpty())
        m_services.registrar(this, {}, registeredIds.values(), &QuoteRegistReply::log);
    registeredIds.clear();
    return true;
}

// ---- tick ---------------------------------------------------------------------

void LocalPositionStrategyManager::startTick()
{
    if (timerId < 0)
        timerId = startTimer(tickIntervalMs, Qt::CoarseTimer);
    if (timerId <= 0)
        LOG(ERROR) << "无法启动移仓的定时器";
}

void LocalPositionStrategyManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        onTick();
}

void LocalPositionStrategyManager::onTick()
{
    const QTime timeOfDay = m_services.timeOfDay();
    const qint64 now = nowMs();
    for (int i = 0; i < strategies.size(); ++i) {
        PositionStrategyModel &model = strategies[i];
        Progress &run = progress[model.id];
        run.closeWaits = false;
        run.openWaits = false;
        if (model.state == PositionStrategyState_NotStarted && model.startTime < timeOfDay) {
            model.state = PositionStrategyState_Running;
            reportStart(model, true);
            checkQuoteRegist();
            announce(model);
        }
        if (model.state != PositionStrategyState_Running || finishIfDone(model))
            continue;

        for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
            const LOCOrderModel &order = it.value();
            if (order.orderKey.isEmpty() || order.offset != LOCTradeOffsetType_Open || !isWorking(order.status))
                continue;
            const auto sent = sentOrders.constFind(it.key());
            if (sent != sentOrders.cend() && now - sent->sentMs > chaseAfterMs)
                cancelOrder(order);
        }

        sendDueOpen(model);

        if (model.state != PositionStrategyState_Running || model.rollType != 0 || run.closeGivenUp)
            continue;
        if (model.basisOrIntervalInt > 0) {
            const int lot = std::min(model.volume - model.workingCloseVolume, model.maxVolumePerOrder);
            const bool due = run.lastCloseMs < 0 || now - run.lastCloseMs > qint64(model.basisOrIntervalInt) * 1000;
            if (due && lot > 0)
                doOrder(model, LOCTradeOffsetType_Close, lot, 0);
            continue;
        }
        int remaining = model.volume - model.workingCloseVolume;
        while (remaining > 0 && model.state == PositionStrategyState_Running) {
            const int lot = std::min(remaining, model.maxVolumePerOrder);
            if (doOrder(model, LOCTradeOffsetType_Close, lot, 0) != Placement::Sent)
                break;
            remaining -= lot;
        }
    }
}

bool LocalPositionStrategyManager::finishIfDone(PositionStrategyModel &model)
{
    const Progress &run = progress[model.id];
    if (model.state != PositionStrategyState_Running || model.volume - model.doneVolume - run.givenUp > 0)
        return false;
    model.state = run.givenUp > 0 ? PositionStrategyState_Stopped : PositionStrategyState_Completed;
    model.endTime = m_services.timeOfDay();
    checkQuoteRegist();
    announce(model);
    return true;
}

void LocalPositionStrategyManager::sendDueOpen(PositionStrategyModel &model)
{
    Progress &run = progress[model.id];
    if (model.state != PositionStrategyState_Running || run.openDue <= 0 || run.openWaits)
        return;
    const int volume = run.openDue;
    const int chase = run.openDueChase;
    run.openDue = 0;
    run.openDueChase = 1;
    const Placement placed = doOrder(model, LOCTradeOffsetType_Open, volume, chase);
    if (placed == Placement::NotYet) {
        Progress &again = progress[model.id];
        again.openDue += volume;
        again.openDueChase = std::max(again.openDueChase, chase);
    }
}

void LocalPositionStrategyManager::legAccepted(PositionStrategyModel &model, bool open)
{
    Progress &run = progress[model.id];
    (open ? run.openRefusals : run.closeRefusals) = 0;
    if (run.refusalMemo.isEmpty() || run.refusalOfOpen != open)
        return;
    if (model.memo == run.refusalMemo) {
        model.memo.clear();
        announce(model);
    }
    run.refusalMemo.clear();
}

void LocalPositionStrategyManager::refused(PositionStrategyModel &model, bool open, int volume, int chaseCount,
                                           const QString &reason)
{
    if (hasEnded(model))
        return;
    Progress &run = progress[model.id];
    // The row says why the leg waits until an order of it is taken again;
    // lots given up keep their reason for good.
    model.memo = reason;
    run.refusalMemo = reason;
    run.refusalOfOpen = open;
    if (open) {
        run.openDue += volume;
        run.openDueChase = std::max(run.openDueChase, chaseCount);
        run.openWaits = true;
        if (++run.openRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓开仓报单被拒超过最大追单次数，放弃%1手").arg(run.openDue);
            run.givenUp += run.openDue;
            run.openDue = 0;
            run.refusalMemo.clear();
        }
    } else {
        run.closeWaits = true;
        if (!run.closeGivenUp && ++run.closeRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓平仓报单被拒超过最大追单次数，停止平仓");
            run.closeGivenUp = true;
            run.givenUp += model.volume - model.workingCloseVolume;
            run.refusalMemo.clear();
        }
    }
    announce(model);
    finishIfDone(model);
}

// ---- placing orders ---------------------------------------------------------------

LocalPositionStrategyManager::Placement LocalPositionStrategyManager::doOrder(PositionStrategyModel &model,
                                                                              LOCTradeOffsetType offset,
                                                                              int volume, int chaseCount)
{
    const bool open = offset == LOCTradeOffsetType_Open;
    const QString instrumentId = open ? model.openInstrumentId : model.closeInstrumentId;
    if (model.state != PositionStrategyState_Running)
        return Placement::NotYet;
    if (!quotes.contains(instrumentId) || !present(quotes.value(instrumentId).lastPrice)) {
        // Not a refusal: the registration's snapshot is still on its way.
        LOG(INFO) << QStringLiteral("无法找到ID为:%1 的合约的行情，无法执行报单").arg(instrumentId);
        return Placement::NotYet;
    }
    const LOCTradeDirectionType positionSide =
        model.direction == LOCTradeDirectionType_Sell ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const LOCTradeDirectionType direction = open ? positionSide
        : positionSide == LOCTradeDirectionType_Buy ? LOCTradeDirectionType_Sell
                                                    : LOCTradeDirectionType_Buy;
    const QList<RollOverClosePlanner::Piece> pieces = open
        ? QList<RollOverClosePlanner::Piece>{{LOCTradeOffsetType_Open, volume, false}}
        : closePieces(model, volume);
    for (const RollOverClosePlanner::Piece &piece : pieces) {
        const Placement placed = placeOne(model, piece.offset, direction, piece.volume, chaseCount, piece.split);
        if (placed != Placement::Sent)
            return placed;
    }
    return Placement::Sent;
}

QList<RollOverClosePlanner::Piece> LocalPositionStrategyManager::closePieces(const PositionStrategyModel &model,
                                                                             int volume) const
{
    bool known = false;
    const InstrumentModel instrument = instrumentTable().getInstrument(model.closeInstrumentId, &known);
    const std::optional<TraderData> account = traderData().findTraderDataByID(model.closeTradeId);
    // Without either, one close: the order check refuses it and says why.
    if (!known || !account)
        return {{LOCTradeOffsetType_Close, volume, false}};
    QList<RollOverClosePlanner::UnreportedClose> unreported;
    for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
        const SentOrder sent = sentOrders.value(it.key());
        if (!sent.open && !sent.refused && it->orderKey.isEmpty())
            unreported.append({it.key(), sent.offset, sent.volume});
    }
    return RollOverClosePlanner::pieces(model, instrument.exchange, *account, unreported, volume);
}

LocalPositionStrategyManager::Placement LocalPositionStrategyManager::placeOne(
    PositionStrategyModel &model, LOCTradeOffsetType offset, LOCTradeDirectionType direction, int volume,
    int chaseCount, bool split)
{
    const bool open = offset == LOCTradeOffsetType_Open;
    const QString accountKey = open ? model.openTradeId : model.closeTradeId;
    const QString accountName = open ? model.openAccountName : model.closeAccountName;
    const QString instrumentId = open ? model.openInstrumentId : model.closeInstrumentId;
    const LOCTradeHedgeType hedge = open ? model.openHedge : model.closeHedge;

    ++orderSequence;
    const QDateTime now = QDateTime::currentDateTime();
    const int customNo = CustomNoUtil::getCustomNo(CustomNoNormal, now.time().hour(), now.time().minute(),
                                                   now.time().second(), qint8(now.date().dayOfWeek()),
                                                   qint8(orderSequence & 0xff), false);
    EngineOrderCheck::Order request;
    request.accountKey = accountKey;
    request.instrumentId = instrumentId;
    request.direction = direction;
    request.offset = offset;
    request.volume = volume;
    request.confirmationPending = awaitingConfirm.contains(accountKey);
    // The counter price, moved the chase's ticks beyond it.
    const InstrumentQuoteModel quote = quotes.value(instrumentId);
    const EngineOrderCheck::Verdict verdict = EngineOrderCheck::check(
        traderData(), m_services.referenceLookups(), request,
        [&](const InstrumentModel &instrument) -> std::optional<double> {
            const float counter = direction == LOCTradeDirectionType_Buy ? quote.askPrice1 : quote.bidPrice1;
            if (!present(counter))
                return std::nullopt;
            const double step = chaseCount > 0 ? model.chaseOverTicks * instrument.priceTick : 0.0;
            return double(counter) + (direction == LOCTradeDirectionType_Buy ? step : -step);
        });
    if (!verdict.allowed())
        return refusedBy(model, verdict, request, accountName, chaseCount);
    const double price = verdict.price;
    if (chaseCount > 0)
        chaseCounts.insert(customNo, chaseCount);

    logInfoShown(RollOverReport::orderText(customNo, instrumentId, price, direction, offset, volume, chaseCount,
                                           split ? accountName : QString()));

    // Booked before the request: a refusal may come back before it returns.
    SentOrder sent;
    sent.strategyId = model.id;
    sent.open = open;
    sent.offset = offset;
    sent.volume = volume;
    sent.chaseCount = chaseCount;
    sent.sentMs = nowMs();
    sent.sentDay = m_services.accountDay(accountKey);
    sentOrders.insert(customNo, sent);
    EngineOrderRegistry::instance().record(accountKey, customNo, EngineOrderRegistry::Owner_RollOver);
    model.orders.insert(customNo, LOCOrderModel());
    if (open) {
        model.workingOpenVolume += volume;
    } else {
        progress[model.id].lastCloseMs = sent.sentMs;
        model.workingCloseVolume += volume;
    }
    m_services.insert(accountKey, instrumentId, direction, offset, price, volume, customNo,
                      LOCTradeOrderPriceType_LimitPrice, hedge, [this, customNo](LOCTradeCommandBase *command) {
                          // Later, not inside the placing that may still be on the stack.
                          const int result = command->result;
                          inbox.post([this, customNo, result] { onInsertAnswered(customNo, result); });
                      });
    if (!split)
        announce(model);
    return Placement::Sent;
}

void LocalPositionStrategyManager::cancelOrder(const LOCOrderModel &order)
{
    m_services.cancel(order.tradeId, order.orderKey, CancelRefusal::reportTo(order.accountName, logError));
}

void LocalPositionStrategyManager::releaseLots(PositionStrategyModel &model, bool open, int lots)
{
    Progress &run = progress[model.id];
    if (open)
        model.workingOpenVolume -= lots;
    else if (run.closeGivenUp)
        run.givenUp += lots; // no close is sent again
    else
        model.workingCloseVolume -= lots;
}

void LocalPositionStrategyManager::onInsertAnswered(int customNo, int result)
{
    if (result == 0)
        return;
    const QString text =
        QStringLiteral("移仓换月时，下单时返回了服务器端错误，%1").arg(tradeCommandResultText(result));
    logError(text);
    const auto sent = sentOrders.find(customNo);
    if (sent == sentOrders.end() || sent->refused)
        return;
    sent->refused = true;
    const int index = indexOf(sent->strategyId);
    if (index < 0)
        return;
    PositionStrategyModel &model = strategies[index];
    // The order never reached the broker: no report of it will come.
    model.orders.remove(customNo);
    releaseLots(model, sent->open, sent->volume);
    announce(model);
    refused(model, sent->open, sent->volume, sent->chaseCount, text);
}

LocalPositionStrategyManager::Placement LocalPositionStrategyManager::refusedBy(
    PositionStrategyModel &model, const EngineOrderCheck::Verdict &verdict, const EngineOrderCheck::Order &request,
    const QString &accountName, int chaseCount)
{
    const QString text = EngineOrderCheck::refusalText(verdict, request, accountName, QStringLiteral("移仓换月:"));
    switch (verdict.refusal) {
    case EngineOrderCheck::AccountOffline:
    case EngineOrderCheck::SettlementUnconfirmed:
    case EngineOrderCheck::ProductNotTrading:
        // Not refusals: the leg waits until the account is back and
        // confirmed, or the product trades again after its break.
        LOG(INFO) << text;
        return Placement::NotYet;
    case EngineOrderCheck::NoPrice:
        logInfoShown(text);
        break;
    default:
        LOG(INFO) << text;
        break;
    }
    refused(model, request.offset == LOCTradeOffsetType_Open, request.volume, chaseCount, text);
    return Placement::Refused;
}

// ---- quotes, orders, fills ------------------------------------------------------------

void LocalPositionStrategyManager::doSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    const auto stored = quotes.find(quote.instrumentID);
    if (stored == quotes.end())
        return;
    stored->mergeQuote(quote);

    // Only the roll-overs by basis on this contract weigh it, in the order
    // they were added.
    const auto watching = basisRollOvers.find(quote.instrumentID);
    if (watching == basisRollOvers.end())
        return;
    QList<int> &indices = watching.value();
    for (int k = 0; k < indices.size();) {
        PositionStrategyModel &model = strategies[indices.at(k)];
        // An ended roll-over never runs again.
        if (hasEnded(model)) {
            indices.removeAt(k);
            continue;
        }
        ++k;
        if (model.state != PositionStrategyState_Running || finishIfDone(model))
            continue;
        const Progress &run = progress[model.id];
        const int lot = std::min(model.volume - model.workingCloseVolume, model.maxVolumePerOrder);
        // A roll-over whose close volume is all sent leaves the quote to the others.
        if (lot <= 0 || run.closeGivenUp || run.closeWaits)
            continue;
        const auto closeQuote = quotes.constFind(model.closeInstrumentId);
        const auto openQuote = quotes.constFind(model.openInstrumentId);
        if (closeQuote == quotes.constEnd() || openQuote == quotes.constEnd())
            continue;
        const std::optional<bool> reached = RollOverBasis::reached(model, *closeQuote, *openQuote);
        if (!reached)
            continue;
        if (*reached) {
            doOrder(model, LOCTradeOffsetType_Close, lot, 0);
            return;
        }
        for (const LOCOrderModel &order : qAsConst(model.orders)) {
            if (!order.orderKey.isEmpty() && isWorking(order.status) && order.offset != LOCTradeOffsetType_Open)
                cancelOrder(order);
        }
    }
}

void LocalPositionStrategyManager::doOrderChanged(QString tradeId, QList<LOCOrderModel> orders, int changeType)
{
    if (changeType == int(TraderDataManagerTypes::OrderChangeType_Init)) {
        reconcile(tradeId, orders);
        return;
    }
    for (const LOCOrderModel &order : qAsConst(orders)) {
        for (int i = 0; i < strategies.size(); ++i) {
            PositionStrategyModel &model = strategies[i];
            if (!booksOrders(model) || !model.orders.contains(order.orderRef)
                || accountOf(model, order.orderRef) != tradeId)
                continue;
            applyOrderUpdate(model, order.orderRef, tradeId, order);
            break;
        }
    }
}

bool LocalPositionStrategyManager::booksOrders(const PositionStrategyModel &model)
{
    // A paused roll-over still books its orders: the lots it closes while
    // paused are opened when it resumes.
    return model.state == PositionStrategyState_Running || model.state == PositionStrategyState_Paused;
}

QString LocalPositionStrategyManager::accountOf(const PositionStrategyModel &model, int customNo) const
{
    return sentOrders.value(customNo).open ? model.openTradeId : model.closeTradeId;
}

void LocalPositionStrategyManager::applyOrderUpdate(PositionStrategyModel &model, int customNo,
                                                    const QString &tradeId, const LOCOrderModel &order)
{
    LOCOrderModel &stored = model.orders[customNo];
    const OrderReturnNews news = OrderReturnNews::between(stored, order);
    if (news.stale)
        return;
    stored = order;
    if (stored.tradeId.isEmpty())
        stored.tradeId = tradeId;
    const bool open = order.offset == LOCTradeOffsetType_Open;
    if (SentOrderOutcome::ofReturn(order).outcome == SentOrderOutcome::Accepted)
        legAccepted(model, open);
    // Only the first final status moves the lots: a replayed or repeated
    // one would open, close or count them a second time.
    if (!news.final)
        return;
    switch (order.status) {
    case LOCTradeOrderStatusType_Error:
        onOrderError(model, customNo, order);
        break;
    case LOCTradeOrderStatusType_AllTraded:
        if (open) {
            model.doneVolume += order.volume;
            announce(model);
            finishIfDone(model);
        } else {
            progress[model.id].openDue += order.volume;
            sendDueOpen(model);
        }
        break;
    case LOCTradeOrderStatusType_Canceled:
        if (open)
            onOpenCancelled(model, customNo, order);
        else
            onCloseCancelled(model, order);
        break;
    default:
        break;
    }
}

void LocalPositionStrategyManager::onOrderError(PositionStrategyModel &model, int customNo, const LOCOrderModel &order)
{
    SentOrder &sent = sentOrders[customNo];
    if (sent.refused)
        return;
    sent.refused = true;
    const bool open = order.offset == LOCTradeOffsetType_Open;
    const int lots = std::max(0, order.volume - order.volumeTraded);
    releaseLots(model, open, lots);
    if (!open && order.volumeTraded > 0)
        progress[model.id].openDue += order.volumeTraded;
    const QString text = QStringLiteral("移仓报单错误：%1").arg(order.statusMessage);
    logError(text);
    announce(model);
    refused(model, open, lots, sent.chaseCount, text);
    sendDueOpen(model);
}

void LocalPositionStrategyManager::onOpenCancelled(PositionStrategyModel &model, int customNo,
                                                   const LOCOrderModel &order)
{
    Progress &run = progress[model.id];
    model.doneVolume += order.volumeTraded;
    const int next = chaseCounts.value(customNo, 0) + 1;
    if (next > model.maxChaseCount) {
        LOG(INFO) << QStringLiteral("移仓超过最大追单次数，无法执行报单");
        run.givenUp += order.volumeRemaining;
        model.memo = chaseLimitText;
        announce(model);
        finishIfDone(model);
    } else if (order.volumeRemaining > 0) {
        run.openDue += order.volumeRemaining;
        run.openDueChase = std::max(run.openDueChase, next);
        announce(model);
        sendDueOpen(model);
    } else {
        announce(model);
        finishIfDone(model);
    }
}

void LocalPositionStrategyManager::onCloseCancelled(PositionStrategyModel &model, const LOCOrderModel &order)
{
    releaseLots(model, false, order.volumeRemaining);
    progress[model.id].openDue += order.volumeTraded;
    announce(model);
    sendDueOpen(model);
    finishIfDone(model);
}

void LocalPositionStrategyManager::noteStatus(const QString &tradeId, TraderStatus status)
{
    if (status == TraderStatus_Normal)
        return;
    offlineSinceMs.insert(tradeId, nowMs());
    awaitingConfirm.insert(tradeId);
}

void LocalPositionStrategyManager::reconcile(const QString &tradeId, const QList<LOCOrderModel> &listed)
{
    const qint64 offlineSince = offlineSinceMs.value(tradeId, -1);
    const int listDay = m_services.accountDay(tradeId);
    for (int i = 0; i < strategies.size(); ++i) {
        PositionStrategyModel &model = strategies[i];
        if (!booksOrders(model))
            continue;
        QList<RollOverReconciler::SentOrder> own;
        for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
            const SentOrder sent = sentOrders.value(it.key());
            if (accountOf(model, it.key()) == tradeId && !sent.refused) {
                own.append({it.key(), it->orderKey, sent.open ? model.openInstrumentId : model.closeInstrumentId,
                            sent.sentMs, sent.sentDay, it->orderKey.isEmpty() || isWorking(it->status)});
            }
        }
        const RollOverReconciler::Outcome outcome = RollOverReconciler::match(own, listed, offlineSince, listDay);
        for (const QPair<int, int> &found : outcome.found)
            applyOrderUpdate(model, found.first, tradeId, listed.at(found.second));
        for (const int customNo : outcome.lost)
            orderLost(model, customNo);
        for (const int customNo : outcome.unknowable)
            orderUnknowable(model, customNo);
    }
}

void LocalPositionStrategyManager::orderUnknowable(PositionStrategyModel &model, int customNo)
{
    SentOrder &sent = sentOrders[customNo];
    sent.refused = true;
    const LOCOrderModel last = model.orders.take(customNo);
    // What the broker reported traded is known; the rest may or may not be.
    const int traded = std::max(0, std::min(last.volumeTraded, sent.volume));
    Progress &run = progress[model.id];
    if (sent.open)
        model.doneVolume += traded;
    else
        run.openDue += traded;
    run.givenUp += sent.volume - traded;
    const QString text = QStringLiteral("移仓单%1上次报单%2的结果无法确认（不在新交易日的委托中），%3手不再报单，"
                                        "移仓已暂停，请检查账户委托和持仓")
                             .arg(model.id)
                             .arg(customNo)
                             .arg(sent.volume - traded);
    logError(text);
    model.memo = text;
    if (model.state == PositionStrategyState_Running) {
        model.state = PositionStrategyState_Paused;
        checkQuoteRegist();
    }
    announce(model);
}

void LocalPositionStrategyManager::orderLost(PositionStrategyModel &model, int customNo)
{
    SentOrder &sent = sentOrders[customNo];
    sent.refused = true;
    LOG(INFO) << QStringLiteral("移仓换月:报单%1未送达交易所，重新报单").arg(customNo);
    model.orders.remove(customNo);
    releaseLots(model, sent.open, sent.volume);
    if (sent.open) {
        Progress &run = progress[model.id];
        run.openDue += sent.volume;
        run.openDueChase = std::max(run.openDueChase, sent.chaseCount);
    }
    announce(model);
    sendDueOpen(model);
}

void LocalPositionStrategyManager::doTradeChanged(QString tradeId, QList<LOCTradeModel> trades, int)
{
    for (const LOCTradeModel &trade : qAsConst(trades)) {
        if (trade.orderKey.isEmpty())
            continue;
        for (PositionStrategyModel &model : strategies) {
            const auto owns = std::any_of(model.orders.cbegin(), model.orders.cend(), [&](const LOCOrderModel &o) {
                return o.orderKey == trade.orderKey && o.tradeId == tradeId;
            });
            if (!owns)
                continue;
            model.fills.append(trade);
            updateTradedBasis(model);
            announce(model);
            break;
        }
    }
}

void LocalPositionStrategyManager::doOrderError(QString, int, QString errorMsg, LOCOrderModel order)
{
    for (PositionStrategyModel &model : strategies) {
        if (!model.orders.contains(order.orderRef))
            continue;
        const auto sent = sentOrders.find(order.orderRef);
        if (sent == sentOrders.end() || sent->refused)
            return;
        sent->refused = true;
        const int lots = sent->volume;
        releaseLots(model, sent->open, lots);
        const QString text = QStringLiteral("移仓报单错误：%1").arg(errorMsg);
        logError(text);
        announce(model);
        refused(model, sent->open, lots, sent->chaseCount, text);
        return;
    }
}

void LocalPositionStrategyManager::updateTradedBasis(PositionStrategyModel &model)
{
    RollOverBasis::updateTraded(model);
}
