#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/CondOrderFireCheck.h"
#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/QuoteRegistReply.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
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
#include <cmath>

namespace {

bool isWorking(LOCTradeOrderStatusType status)
{
    return status == LOCTradeOrderStatusType_NoTrade || status == LOCTradeOrderStatusType_PartTraded;
}

bool isFinal(LOCTradeOrderStatusType status)
{
    return status == LOCTradeOrderStatusType_AllTraded || status == LOCTradeOrderStatusType_Canceled
        || status == LOCTradeOrderStatusType_Error;
}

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

void LocalPositionStrategyManager::orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                                                TraderDataManagerTypes::OrderChangeType type)
{
    if (data && type != TraderDataManagerTypes::OrderChangeType_Init)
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
    if (data)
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
    const QString text =
        QStringLiteral("%1移仓单：平仓：账号 %2 合约 %3 ; 开仓：账号 %4 合约 %5 ; 数量：%6 方向：%7 移仓类型：%8")
            .arg(timed ? QStringLiteral("时间启动") : QStringLiteral("启动"), model.closeAccountName,
                 model.closeInstrumentId, model.openAccountName, model.openInstrumentId)
            .arg(model.volume)
            .arg(model.direction == LOCTradeDirectionType_Buy ? QStringLiteral("多仓") : QStringLiteral("空仓"),
                 model.rollType != 0 ? QStringLiteral("基差移仓") : QStringLiteral("直接移仓"));
    logInfoShown(text);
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
    const auto fail = [&model](const QString &text) {
        logError(text);
        model.state = PositionStrategyState_Paused;
        return false;
    };
    // A slice below one lot would never move anything (and a direct
    // roll-over without interval would slice forever).
    if (model.maxVolumePerOrder < 1)
        return fail(QStringLiteral("单笔上限为:%1手，无法启动移仓").arg(model.maxVolumePerOrder));

    const auto accountFails = [&](const QString &key, const QString &name, const char *statusText) {
        const std::optional<TraderData> account = traderData().findTraderDataByID(key);
        if (!account)
            return fail(QStringLiteral("无法找到ID为:%1 的交易账户，无法启动移仓").arg(name)), true;
        if (account->status != TraderStatus_Normal)
            return fail(QString::fromUtf8(statusText).arg(name).arg(int(account->status))), true;
        if (account->settlementUnconfirmed)
            return fail(QStringLiteral("交易账户ID为:%1 未确认核算单，无法启动移仓").arg(name)), true;
        if (traderData().orderTest(key) != TraderDataManagerTypes::OrderTestProcessingResult_Allow)
            return fail(QStringLiteral("交易账户ID为:%1 的状态为禁止报单，无法启动移仓").arg(name)), true;
        return false;
    };

    bool found = false;
    instrumentTable().getInstrument(model.openInstrumentId, &found);
    if (!found)
        return fail(QStringLiteral("无法找到ID为:%1 的合约，无法启动移仓").arg(model.openInstrumentId));
    if (accountFails(model.openTradeId, model.openAccountName, "交易账户ID为:%1 的状态为:%2，无法启动移仓"))
        return false;
    const InstrumentModel closeInstrument = instrumentTable().getInstrument(model.closeInstrumentId, &found);
    if (!found)
        return fail(QStringLiteral("无法找到ID为:%1 的合约，无法启动移仓").arg(model.closeInstrumentId));
    if (accountFails(model.closeTradeId, model.closeAccountName, "无交易账户ID为:%1 的状态为:%2，无法启动移仓"))
        return false;
    const QString productId = CondOrderFireCheck::productNameOf(closeInstrument);
    const ProductModel product = productTable().getProductModel(closeInstrument, &found);
    if (!found)
        return fail(QStringLiteral("无法找到ID为:%1 的品种，无法启动移仓").arg(productId));
    if (product.tradeStatus != 2)
        return fail(QStringLiteral("品种 %1 非交易时间，无法启动移仓").arg(productId));
    model.tickDecimals = product.tickDecimals;
    return true;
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
    m_services.registrar(this, added, removed, &QuoteRegistReply::log);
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
    if (!quotes.isEmpty())
        m_services.registrar(this, {}, quotes.keys(), &QuoteRegistReply::log);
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

void LocalPositionStrategyManager::refused(PositionStrategyModel &model, bool open, int volume, int chaseCount,
                                           const QString &reason)
{
    if (hasEnded(model))
        return;
    Progress &run = progress[model.id];
    if (open) {
        run.openDue += volume;
        run.openDueChase = std::max(run.openDueChase, chaseCount);
        run.openWaits = true;
        if (++run.openRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓开仓报单被拒超过最大追单次数，放弃%1手").arg(run.openDue);
            run.givenUp += run.openDue;
            run.openDue = 0;
            model.memo = reason;
            announce(model);
        }
    } else {
        run.closeWaits = true;
        if (!run.closeGivenUp && ++run.closeRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓平仓报单被拒超过最大追单次数，停止平仓");
            run.closeGivenUp = true;
            run.givenUp += model.volume - model.workingCloseVolume;
            model.memo = reason;
            announce(model);
        }
    }
    finishIfDone(model);
}

// ---- placing orders ---------------------------------------------------------------

LocalPositionStrategyManager::Placement LocalPositionStrategyManager::doOrder(PositionStrategyModel &model,
                                                                              LOCTradeOffsetType offset,
                                                                              int volume, int chaseCount)
{
    const bool open = offset == LOCTradeOffsetType_Open;
    const QString accountKey = open ? model.openTradeId : model.closeTradeId;
    const QString accountName = open ? model.openAccountName : model.closeAccountName;
    const QString instrumentId = open ? model.openInstrumentId : model.closeInstrumentId;
    if (model.state != PositionStrategyState_Running)
        return Placement::NotYet;
    const auto refuse = [&](const QString &text) {
        LOG(INFO) << text;
        refused(model, open, volume, chaseCount, text);
        return Placement::Refused;
    };

    if (!quotes.contains(instrumentId) || !present(quotes.value(instrumentId).lastPrice)) {
        // Not a refusal: the registration's snapshot is still on its way.
        LOG(INFO) << QStringLiteral("无法找到ID为:%1 的合约的行情，无法执行报单").arg(instrumentId);
        return Placement::NotYet;
    }
    bool found = false;
    const InstrumentModel instrument = instrumentTable().getInstrument(instrumentId, &found);
    if (!found)
        return refuse(QStringLiteral("无法找到ID为:%1 的合约，无法执行报单").arg(instrumentId));
    const std::optional<TraderData> account = traderData().findTraderDataByID(accountKey);
    if (!account)
        return refuse(QStringLiteral("无法找到ID为:%1 的交易账户，无法执行报单").arg(accountName));
    if (account->status != TraderStatus_Normal) {
        return refuse(QStringLiteral("交易账户ID为:%1 的状态为:%2，无法执行报单")
                          .arg(accountName)
                          .arg(int(account->status)));
    }
    if (account->settlementUnconfirmed)
        return refuse(QStringLiteral("交易账户ID为:%1 未确认核算单，无法执行报单").arg(accountName));
    const QString productId = CondOrderFireCheck::productNameOf(instrument);
    const ProductModel product = productTable().getProductModel(instrument, &found);
    if (!found)
        return refuse(QStringLiteral("无法找到ID为:%1 的品种，无法执行报单").arg(productId));
    if (product.tradeStatus != 2)
        return refuse(QStringLiteral("品种 %1 非交易时间，无法报单").arg(productId));

    const LOCTradeDirectionType positionSide =
        model.direction == LOCTradeDirectionType_Sell ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const LOCTradeDirectionType direction = open ? positionSide
        : positionSide == LOCTradeDirectionType_Buy ? LOCTradeDirectionType_Sell
                                                    : LOCTradeDirectionType_Buy;
    if (open)
        return placeOne(model, LOCTradeOffsetType_Open, direction, volume, chaseCount, false);
    if (instrument.exchange != QLatin1String("SHFE") && instrument.exchange != QLatin1String("INE"))
        return placeOne(model, LOCTradeOffsetType_Close, direction, volume, chaseCount, false);

    int closable = 0;
    for (const LOCInvestorPositionModel &position : account->positions) {
        if (position.instrumentId == instrumentId && position.direction == positionSide) {
            closable = model.closeTodayFirst ? position.todayVolume : position.yesterdayVolume;
            break;
        }
    }
    const int first = std::min(closable, volume);
    const LOCTradeOffsetType firstOffset =
        model.closeTodayFirst ? LOCTradeOffsetType_CloseToday : LOCTradeOffsetType_CloseYesterday;
    const LOCTradeOffsetType restOffset =
        model.closeTodayFirst ? LOCTradeOffsetType_CloseYesterday : LOCTradeOffsetType_CloseToday;
    if (first > 0) {
        const Placement placed = placeOne(model, firstOffset, direction, first, chaseCount, true);
        if (placed != Placement::Sent)
            return placed;
    }
    const int rest = volume - std::max(first, 0);
    if (rest <= 0)
        return Placement::Sent;
    return placeOne(model, restOffset, direction, rest, chaseCount, false);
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
    const auto refuse = [&](const QString &text, bool shown) {
        if (shown)
            logInfoShown(text);
        else
            LOG(INFO) << text;
        refused(model, open, volume, chaseCount, text);
        return Placement::Refused;
    };

    ++orderSequence;
    const QDateTime now = QDateTime::currentDateTime();
    const int customNo = CustomNoUtil::getCustomNo(CustomNoNormal, now.time().hour(), now.time().minute(),
                                                   now.time().second(), qint8(now.date().dayOfWeek()),
                                                   qint8(orderSequence & 0xff), false);
    const InstrumentQuoteModel quote = quotes.value(instrumentId);
    const float counter = direction == LOCTradeDirectionType_Buy ? quote.askPrice1 : quote.bidPrice1;
    if (!present(counter))
        return refuse(QStringLiteral("移仓换月:无法获取合约 %1 的有效对手价，无法报单").arg(instrumentId), true);
    double price = counter;
    if (chaseCount > 0) {
        chaseCounts.insert(customNo, chaseCount);
        const double step = model.chaseOverTicks * instrumentTable().getInstrument(instrumentId).priceTick;
        price += direction == LOCTradeDirectionType_Buy ? step : -step;
    }
    if (traderData().orderTest(accountKey) != TraderDataManagerTypes::OrderTestProcessingResult_Allow) {
        return refuse(QStringLiteral("移仓换月:交易账户ID为:%1 的状态为禁止报单，无法执行报单").arg(accountName),
                      false);
    }
    if (traderData().checkOrderDuplication(accountKey, instrumentId, direction, offset, price, volume))
        return refuse(QStringLiteral("移仓换月:交易账户ID为:%1 重复下单，无法执行报单").arg(accountName), false);

    const QString side = direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖");
    if (split) {
        logInfoShown(QStringLiteral("移仓换月报单：%1 ; %2 %3 %4 %5 %6 手 触发次数：%7 账号：%8 ")
                         .arg(customNo)
                         .arg(instrumentId)
                         .arg(price)
                         .arg(side,
                              offset == LOCTradeOffsetType_CloseToday ? QStringLiteral("平今")
                                                                      : QStringLiteral("平昨"))
                         .arg(volume)
                         .arg(chaseCount)
                         .arg(accountName));
    } else {
        const QString offsetText = open ? QStringLiteral("开仓")
            : offset == LOCTradeOffsetType_CloseYesterday ? QStringLiteral("平昨")
                                                          : QStringLiteral("平仓");
        logInfoShown(QStringLiteral("移仓换月单报单：%1 ; %2 %3 %4 %5 %6 手 触发次数：%7 ")
                         .arg(customNo)
                         .arg(instrumentId)
                         .arg(price)
                         .arg(side, offsetText)
                         .arg(volume)
                         .arg(chaseCount));
    }

    // Booked before the request: a refusal may come back before it returns.
    SentOrder sent;
    sent.strategyId = model.id;
    sent.open = open;
    sent.volume = volume;
    sent.chaseCount = chaseCount;
    sent.sentMs = nowMs();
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
    m_services.cancel(order.tradeId, order.orderKey, [order](LOCTradeCommandBase *command) {
        if (command->result != 0) {
            logError(QStringLiteral("用户%1撤单时返回了服务器端错误，%2")
                         .arg(order.accountName, resultCodeText(command->result)));
        }
    });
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

// ---- quotes, orders, fills ------------------------------------------------------------

void LocalPositionStrategyManager::doSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    const auto stored = quotes.find(quote.instrumentID);
    if (stored == quotes.end())
        return;
    stored->mergeQuote(quote);

    for (int i = 0; i < strategies.size(); ++i) {
        PositionStrategyModel &model = strategies[i];
        if (model.state != PositionStrategyState_Running || model.rollType != 1)
            continue;
        if (finishIfDone(model))
            continue;
        const Progress &run = progress[model.id];
        const int lot = std::min(model.volume - model.workingCloseVolume, model.maxVolumePerOrder);
        // A roll-over whose close volume is all sent leaves the quote to the others.
        if (lot <= 0 || run.closeGivenUp || run.closeWaits)
            continue;
        if (quote.instrumentID != model.closeInstrumentId && quote.instrumentID != model.openInstrumentId)
            continue;
        const auto closeFound = quotes.constFind(model.closeInstrumentId);
        const auto openFound = quotes.constFind(model.openInstrumentId);
        if (closeFound == quotes.constEnd() || openFound == quotes.constEnd())
            continue;
        const InstrumentQuoteModel &closeQuote = closeFound.value();
        const InstrumentQuoteModel &openQuote = openFound.value();
        const bool longPosition = model.direction == LOCTradeDirectionType_Buy;
        const float closePrice = longPosition ? closeQuote.bidPrice1 : closeQuote.askPrice1;
        const float openPrice = longPosition ? openQuote.askPrice1 : openQuote.bidPrice1;
        if (!present(closeQuote.lastPrice) || !present(openQuote.lastPrice) || !present(closePrice)
            || !present(openPrice)) {
            continue;
        }
        const bool farToNear = !model.nearToFar;
        const double basis = farToNear ? double(openPrice) - double(closePrice) : double(closePrice) - double(openPrice);
        const bool equal = std::fabs(basis - model.basisOrInterval) < basisTolerance;
        bool trigger = false;
        if (model.direction == LOCTradeDirectionType_Buy)
            trigger = equal || (farToNear ? basis <= model.basisOrInterval : basis >= model.basisOrInterval);
        else if (model.direction == LOCTradeDirectionType_Sell)
            trigger = equal || (farToNear ? basis >= model.basisOrInterval : basis <= model.basisOrInterval);
        if (trigger) {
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
    if (changeType == int(TraderDataManagerTypes::OrderChangeType_Init))
        return;
    for (const LOCOrderModel &order : qAsConst(orders)) {
        for (int i = 0; i < strategies.size(); ++i) {
            PositionStrategyModel &model = strategies[i];
            // A paused roll-over still books its orders: the lots it closes
            // while paused are opened when it resumes.
            if (model.state != PositionStrategyState_Running && model.state != PositionStrategyState_Paused)
                continue;
            const auto stored = model.orders.find(order.orderRef);
            if (stored == model.orders.end())
                continue;
            const bool repeat = stored->status == order.status && isFinal(order.status);
            if (repeat)
                break;
            *stored = order;
            if (stored->tradeId.isEmpty())
                stored->tradeId = tradeId;
            const bool open = order.offset == LOCTradeOffsetType_Open;
            Progress &run = progress[model.id];
            switch (order.status) {
            case LOCTradeOrderStatusType_Error: {
                SentOrder &sent = sentOrders[order.orderRef];
                if (sent.refused)
                    break;
                sent.refused = true;
                const int lots = std::max(0, order.volume - order.volumeTraded);
                releaseLots(model, open, lots);
                if (!open && order.volumeTraded > 0)
                    run.openDue += order.volumeTraded;
                const QString text = QStringLiteral("移仓报单错误：%1").arg(order.statusMessage);
                LOG(INFO) << text;
                announce(model);
                refused(model, open, lots, sent.chaseCount, text);
                sendDueOpen(model);
                break;
            }
            case LOCTradeOrderStatusType_AllTraded:
                if (open) {
                    model.doneVolume += order.volume;
                    announce(model);
                    finishIfDone(model);
                } else {
                    run.openDue += order.volume;
                    sendDueOpen(model);
                }
                break;
            case LOCTradeOrderStatusType_Canceled:
                if (open) {
                    model.doneVolume += order.volumeTraded;
                    const int next = chaseCounts.value(order.orderRef, 0) + 1;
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
                } else {
                    releaseLots(model, false, order.volumeRemaining);
                    run.openDue += order.volumeTraded;
                    announce(model);
                    sendDueOpen(model);
                    finishIfDone(model);
                }
                break;
            default:
                break;
            }
            break;
        }
    }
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
            const bool known = std::any_of(model.fills.cbegin(), model.fills.cend(), [&](const LOCTradeModel &t) {
                return t.tradeIdOfFill == trade.tradeIdOfFill && t.orderKey == trade.orderKey;
            });
            if (!known) {
                model.fills.append(trade);
                updateTradedBasis(model);
                announce(model);
            }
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
        LOG(INFO) << QStringLiteral("移仓报单错误：%1").arg(errorMsg);
        announce(model);
        refused(model, sent->open, lots, sent->chaseCount, errorMsg);
        return;
    }
}

void LocalPositionStrategyManager::updateTradedBasis(PositionStrategyModel &model)
{
    double openVolume = 0.0;
    double openAmount = 0.0;
    double closeVolume = 0.0;
    double closeAmount = 0.0;
    for (const LOCTradeModel &trade : qAsConst(model.fills)) {
        if (trade.offset == LOCTradeOffsetType_Open) {
            openVolume += trade.volume;
            openAmount += trade.volume * trade.price;
        } else {
            closeVolume += trade.volume;
            closeAmount += trade.volume * trade.price;
        }
    }
    if (openVolume < 1 || closeVolume < 1)
        return;
    const double openAverage = openAmount / openVolume;
    const double closeAverage = closeAmount / closeVolume;
    const bool farToNear = !model.nearToFar;
    model.averagePrice = farToNear ? openAverage - closeAverage : closeAverage - openAverage;
    if (model.rollType == 1)
        model.slippage = farToNear ? model.basisOrInterval - model.averagePrice : model.averagePrice - model.basisOrInterval;
}
