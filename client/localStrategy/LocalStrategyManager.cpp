#include "localStrategy/LocalStrategyManager.h"

#include "localStrategy/straIceBerg.h"
#include "localStrategy/straSplitTime.h"
#include "localStrategy/straTWap.h"
#include "localStrategy/straVWap.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/CommandRefusal.h"
#include "manager/trade/EngineOrderCheck.h"
#include "manager/trade/EngineOrderRegistry.h"
#include "manager/trade/TraderDataManager.h"
#include "message/market/MarketMessageBase.h"
#include "model/PriceText.h"
#include "model/UnsharedCopy.h"
#include "util/CodeText.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <QDateTime>
#include <QHash>
#include <QTimerEvent>

#include <algorithm>


namespace {
constexpr int tableIntervalMs = 2000;
constexpr int registReplyCommand = 101;

void logRegistReply(MarketMessageBase *reply)
{
    if (!reply)
        LOG(ERROR) << QStringLiteral("处理失败");
    else if (reply->command == 0)
        LOG(INFO) << QStringLiteral("无需进行任何操作");
    else if (reply->command == registReplyCommand && reply->result == 0)
        LOG(INFO) << QStringLiteral("处理成功");
    else if (reply->command == registReplyCommand)
        LOG(ERROR) << QStringLiteral("处理失败");
}

LocalStrategyManager::Services withDefaults(LocalStrategyManager::Services services)
{
    if (!services.findInstrument) {
        services.findInstrument = [](const QString &id) -> std::optional<InstrumentModel> {
            bool found = false;
            InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(id, &found);
            return found ? std::optional<InstrumentModel>(instrument) : std::nullopt;
        };
    }
    if (!services.findProduct) {
        services.findProduct = [](const InstrumentModel &instrument) -> std::optional<ProductModel> {
            bool found = false;
            ProductModel product = MarketProductManager::instance()->getProductModel(instrument, &found);
            return found ? std::optional<ProductModel>(product) : std::nullopt;
        };
    }
    if (!services.registerQuotes) {
        services.registerQuotes = [](IQuoteDataListener *listener, const QStringList &newIds,
                                     const QStringList &staleIds, const QStringList &keptIds) {
            MarketManager *market = MarketManager::instance();
            market->notifyQuoteSnapshot(keptIds);
            market->registQuoteDual(listener, QuoteRegistType_Simple, true, newIds, QuoteRegistType_DeregistSimple,
                                    staleIds, &logRegistReply);
        };
    }
    if (!services.placeOrder) {
        LOCTradeProcessManager *engine = services.engine;
        services.placeOrder = [engine](const strategyOrder &order, LOCTradeCommandCallback callback) {
            return (engine ? engine : LOCTradeProcessManager::instance())
                ->reqOrderInsert(order.accountKey, order.instrumentId, order.direction, order.offset, order.price,
                                 order.volume, order.orderNo, order.priceType, LOCTradeHedgeType_Speculation,
                                 std::move(callback));
        };
    }
    if (!services.brokerDay) {
        LOCTradeProcessManager *engine = services.engine;
        services.brokerDay = [engine](const QString &tradeId) {
            return (engine ? engine : LOCTradeProcessManager::instance())->tradingDayOf(tradeId);
        };
    }
    if (!services.loggedOut) {
        LOCTradeProcessManager *engine = services.engine;
        services.loggedOut = [engine](const QString &tradeId) {
            return LocalStrategyManager::loggedOutAt(engine ? *engine : *LOCTradeProcessManager::instance(), tradeId);
        };
    }
    if (!services.cancelOrder) {
        LOCTradeProcessManager *engine = services.engine;
        services.cancelOrder = [engine](const QString &tradeId, const QString &orderKey,
                                        LOCTradeCommandCallback callback) {
            LOCTradeProcessManager *target = engine ? engine : LOCTradeProcessManager::instance();
            target->reqOrderAction(tradeId, orderKey, std::move(callback));
        };
    }
    return services;
}
} // namespace

bool LocalStrategyManager::loggedOutAt(LOCTradeProcessManager &engine, const QString &tradeId)
{
    // The units and the accounts to come back are read together: a unit
    // made again meanwhile is no logout.
    return engine.loggedOut(tradeId);
}

LocalStrategyManager *LocalStrategyManager::instance()
{
    return SingletonHolder<LocalStrategyManager>::get(ExitOrder::LocalStrategyManagerPlace);
}

LocalStrategyManager::LocalStrategyManager()
    : LocalStrategyManager(Services())
{
}

LocalStrategyManager::LocalStrategyManager(Services services)
    : services(withDefaults(std::move(services)))
{
    qRegisterMetaType<StrategyModel>("StrategyModel");
    qRegisterMetaType<QList<StrategyModel>>("QList<StrategyModel>");
    qRegisterMetaType<strategyOrder>("strategyOrder");
    qRegisterMetaType<StrategyStatus>("StrategyStatus");
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    qRegisterMetaType<LOCOrderModel>("LOCOrderModel");
    qRegisterMetaType<QList<LOCOrderModel>>("QList<LOCOrderModel>");
    qRegisterMetaType<QList<LOCTradeModel>>("QList<LOCTradeModel>");
    qRegisterMetaType<QStringList>("QStringList");
}

LocalStrategyManager::~LocalStrategyManager()
{
    stopOwnThread();
}

void LocalStrategyManager::stopOwnThread()
{
    // Strategies stop with the other threads at exit, while the trader data
    // and the trade engine they call are still there. The manager's own
    // thread ends first: a start, pause or stop it is handling reads the
    // strategy it names, which must not be deleted meanwhile.
    ThreadedManager::stopOwnThread();
    StopAllStrategy();
}

void LocalStrategyManager::ownThreadFinishing()
{
    // The table timer belongs to the manager's thread and ends there.
    if (tableTimerId >= 0)
        killTimer(tableTimerId);
    tableTimerId = -1;
}

void LocalStrategyManager::init()
{
    connect(this, &LocalStrategyManager::signalStartStrategyThread, this,
            &LocalStrategyManager::doStartStrategyThread);
    connect(this, &LocalStrategyManager::signalSimpleQuoteChanged, this, &LocalStrategyManager::doSimpleQuoteChanged);
    connect(this, &LocalStrategyManager::signalOrderChanged, this, &LocalStrategyManager::doOrderChanged);
    connect(this, &LocalStrategyManager::signalTradeChanged, this, &LocalStrategyManager::doTradeChanged);
    connect(this, &LocalStrategyManager::signalOrderError, this, &LocalStrategyManager::doOrderError);
    connect(this, &LocalStrategyManager::signalTradingDayChanged, this, &LocalStrategyManager::doTradingDayChanged);
    connect(this, &LocalStrategyManager::signalOrdersUnlisted, this, &LocalStrategyManager::doOrdersUnlisted);
    connect(this, &LocalStrategyManager::signalAddStrategy, this, &LocalStrategyManager::doAddStrategy);
    connect(this, &LocalStrategyManager::signalchangeStatus, this, &LocalStrategyManager::doChangeStatus);
    listening = traderData()->addSingleAccountListener(this);
    if (services.ownThreads)
        moveToOwnThread();
}

void LocalStrategyManager::addStrategy(StrategyModel model)
{
    emit signalAddStrategy(model);
}

QList<StrategyModel> LocalStrategyManager::strategyModels() const
{
    QList<StrategyModel> models;
    for (BaseStrategy *strategy : registrySnapshot())
        models.append(strategy->modelCopy());
    return models;
}

BaseStrategy *LocalStrategyManager::strategyById(int id) const
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return strategies.value(id);
}

QStringList LocalStrategyManager::heldQuoteIds() const
{
    std::lock_guard<std::mutex> lock(quoteMutex);
    return latestQuotes.keys();
}

InstrumentQuoteModel LocalStrategyManager::getLatestQuote(const QString &instrumentId)
{
    std::lock_guard<std::mutex> lock(quoteMutex);
    return latestQuotes.value(instrumentId);
}

std::optional<TraderData> LocalStrategyManager::findAccount(const QString &tradeId)
{
    return traderData()->findTraderDataByID(tradeId);
}

void LocalStrategyManager::cancelOrder(const QString &tradeId, const QString &orderKey,
                                       LOCTradeCommandCallback callback)
{
    services.cancelOrder(tradeId, orderKey, std::move(callback));
}

void LocalStrategyManager::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    emit signalSimpleQuoteChanged(quote);
}

void LocalStrategyManager::orderChanged(TraderData *data, const QList<LOCOrderModel> &given,
                                        TraderDataManagerTypes::OrderChangeType changeType)
{
    const bool login = changeType == TraderDataManagerTypes::OrderChangeType_Init;
    // A login's list holds an order its broker's list lacked as the client
    // knew it, ended by inference where it worked (endInferred): the broker
    // lists it not, and to the strategies it is an order the list lacks.
    QList<LOCOrderModel> orders = given;
    if (login)
        orders.erase(std::remove_if(orders.begin(), orders.end(),
                                    [](const LOCOrderModel &order) { return order.endInferred; }),
                     orders.end());
    const QStringList unlisted = login ? takeLoginList(data, orders) : QStringList();
    noteDayOrders(data->tradeId, orders);
    // Whole lists too: after a login they hold what changed while the link
    // was down. The strategies' threads get texts of their own: the trader
    // data replaces its orders' texts inside QtCore, where the race detector
    // cannot see the hand-over of a text both share (UnsharedCopy).
    emit signalOrderChanged(data->tradeId, UnsharedCopy::of(orders));
    if (!unlisted.isEmpty())
        emit signalOrdersUnlisted(data->tradeId, unlisted);
}

QStringList LocalStrategyManager::takeLoginList(TraderData *data, const QList<LOCOrderModel> &orders)
{
    AccountDay &day = accountDays[data->tradeId];
    const int listDay = services.brokerDay(data->tradeId);
    QStringList unlisted;
    // The broker lists every order of its day: on the same day, one the
    // list lacks is gone from it. (A login of a later day lists none of the
    // day before: the change tells of those.)
    if (day.listDay > 0 && listDay == day.listDay) {
        QSet<QString> listed;
        for (const LOCOrderModel &order : orders)
            listed.insert(order.orderKey);
        for (const QString &key : qAsConst(day.orders)) {
            if (!listed.contains(key))
                unlisted.append(QString(key.constData(), key.size()));
        }
    }
    day.linkUp = data->status == TraderStatus_Normal;
    day.listDay = listDay;
    return unlisted;
}

void LocalStrategyManager::orderError(TraderData *data, TradeOrderErrorSourceType, int errorId, QString errorMsg,
                                      const LOCOrderModel &order)
{
    emit signalOrderError(data->tradeId, errorId, errorMsg, UnsharedCopy::of(order));
}

void LocalStrategyManager::orderAction(TraderData *data, const LOCOrderModel &order)
{
    noteDayOrders(data->tradeId, {order});
    emit signalOrderChanged(data->tradeId, {UnsharedCopy::of(order)});
}

void LocalStrategyManager::tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                                        TraderDataManagerTypes::TradeChangeType changeType)
{
    // Each fill comes once as an addition, those made while the link was
    // down included (AccountLedger): a login's whole list adds nothing.
    if (changeType == TraderDataManagerTypes::TradeChangeType_Add)
        emit signalTradeChanged(data->tradeId, UnsharedCopy::of(trades));
}

void LocalStrategyManager::traderStatusChanged(TraderData *data, TraderStatus status)
{
    // Any break of the login: fills of the account's day may go untold.
    if (status != TraderStatus_Normal)
        accountDays[data->tradeId].linkUp = false;
}

void LocalStrategyManager::tradingDayChanged(TraderData *data, const QString &tradingDay)
{
    AccountDay &day = accountDays[data->tradeId];
    const int newDay = tradingDay.toInt();
    // Every report of the day before came before this notice only when no
    // login came between that day's lists and the change (a login of the
    // new day lists the new day's orders alone, before or after telling it).
    // An order of the day a login's list lacked was told to the strategies
    // then (takeLoginList).
    const bool watchedThrough = day.linkUp && day.listDay > 0 && day.listDay < newDay;
    QStringList keys;
    keys.reserve(day.orders.size());
    // Texts of their own: the set goes now, the list to other threads.
    for (const QString &key : qAsConst(day.orders))
        keys.append(QString(key.constData(), key.size()));
    day.orders.clear();
    day.listDay = newDay;
    emit signalTradingDayChanged(data->tradeId, tradingDay, keys, watchedThrough);
}

void LocalStrategyManager::noteDayOrders(const QString &tradeId, const QList<LOCOrderModel> &orders)
{
    AccountDay &day = accountDays[tradeId];
    for (const LOCOrderModel &order : orders) {
        if (order.orderKey.isEmpty())
            continue;
        if (!day.orders.contains(order.orderKey))
            day.orders.insert(QString(order.orderKey.constData(), order.orderKey.size()));
    }
}

QString LocalStrategyManager::placeOrder(int strategyId, const strategyOrder &asked, Send send)
{
    BaseStrategy *strategy = strategyById(strategyId);
    if (!strategy)
        return QString();
    strategyOrder order = asked;
    // The strategy's own instrument record stands for the reference data.
    const InstrumentModel instrument = strategy->modelCopy().instrument;
    EngineOrderCheck::Lookups lookups;
    lookups.instrument = [instrument](const QString &) { return std::optional<InstrumentModel>(instrument); };
    lookups.product = services.findProduct;
    EngineOrderCheck::Order request;
    request.accountKey = order.accountKey;
    request.instrumentId = order.instrumentId;
    request.direction = order.direction;
    request.offset = order.offset;
    request.volume = order.volume;
    // The duplicate guard stands against a trader's double click: the
    // remainders a strategy sends again at one slice time, alike and
    // milliseconds apart, are no repeat of an order still in the market.
    request.replacing = send == Send::Replacement;
    const EngineOrderCheck::Verdict verdict = EngineOrderCheck::check(
        *traderData(), lookups, request, [&order](const InstrumentModel &) { return std::optional<double>(order.price); });
    if (!verdict.allowed()) {
        emit strategy->signalStop(stopReason(verdict.refusal));
        // The stop's words name the account's ban for the duplicate guard
        // too: which rule refused, and the order it took this one for.
        if (verdict.refusal == EngineOrderCheck::Duplicate)
            strategy->explainStop(duplicateText(order, verdict));
        return QString();
    }
    order.price = verdict.price;
    EngineOrderRegistry::instance().record(order.accountKey, order.orderNo, EngineOrderRegistry::Owner_Strategy);
    const QString text = QStringLiteral("策略报单：%1 ; %2 %3 %4 %5 %6 手 账号：%7")
                             .arg(order.orderNo)
                             .arg(order.instrumentId, PriceText::of(order.instrumentId, order.price))
                             .arg(static_cast<int>(order.direction))
                             .arg(static_cast<int>(order.offset))
                             .arg(order.volume)
                             .arg(order.accountName);
    LOG(INFO) << text;
    LogManager::instance()->addLog(1, text);
    // The key, once handed out; a refusal at once comes before it, and gives
    // none. The completion runs on this same (the strategy's) thread.
    auto placedKey = std::make_shared<QString>();
    const QString orderKey =
        services.placeOrder(order, strategy->trackedCallback([strategy, placedKey](LOCTradeCommandBase *command) {
            if (command->result != 0)
                refused(strategy, *placedKey, command->result);
        }));
    *placedKey = orderKey;
    return orderKey;
}

void LocalStrategyManager::refused(BaseStrategy *strategy, const QString &orderKey, int result)
{
    const QString reason = CommandRefusal::reason(result);
    // An order the client refused itself never reached a server: its key,
    // once handed out, stands in the strategy's log as submitted, and is
    // said refused there.
    if (CommandRefusal::byClient(result)) {
        if (!orderKey.isEmpty())
            strategy->orderNotPlaced(orderKey, QStringLiteral("客户端拒绝：%1").arg(reason));
        LogManager::instance()->addLog(3, QStringLiteral("策略报单未发出，客户端拒绝：%1").arg(reason));
        emit strategy->signalStop(QStringLiteral("策略报单未发出，客户端拒绝：%1，停止策略").arg(reason));
        return;
    }
    if (!orderKey.isEmpty())
        strategy->orderNotPlaced(orderKey, QString());
    LogManager::instance()->addLog(3, QStringLiteral("策略报单时，下单时返回了服务器端错误，%1").arg(reason));
    emit strategy->signalStop(QStringLiteral("策略报单时，下单时返回了服务器端错误，停止策略"));
}

QString LocalStrategyManager::stopReason(EngineOrderCheck::Refusal refusal)
{
    switch (refusal) {
    case EngineOrderCheck::UnknownAccount:
        return QStringLiteral("策略交易账户不存在，停止运行");
    case EngineOrderCheck::AccountOffline:
        return QStringLiteral("交易状态异常，停止策略");
    case EngineOrderCheck::SettlementUnconfirmed:
        return QStringLiteral("交易账号未确认结算单，停止策略");
    case EngineOrderCheck::ProductNotTrading:
        return QStringLiteral("非交易时间，停止策略");
    case EngineOrderCheck::OrderForbidden:
    case EngineOrderCheck::Duplicate:
        return QStringLiteral("风控：账号禁止报单，停止策略");
    default:
        return QStringLiteral("无法获取基础信息，停止策略");
    }
}

QString LocalStrategyManager::duplicateText(const strategyOrder &order, const EngineOrderCheck::Verdict &verdict)
{
    return QStringLiteral("重复报单检查拒绝了此次报单：账号%1 %2 %3 %4 价格%5 %6手，与%7报出的相同委托重复，未报出")
        .arg(order.accountName, order.instrumentId,
             order.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"),
             offsetFlagText(order.offset), PriceText::of(order.instrumentId, verdict.price))
        .arg(order.volume)
        .arg(QDateTime::fromMSecsSinceEpoch(verdict.repeatedSince).toString(QStringLiteral("HH:mm:ss.zzz")));
}

void LocalStrategyManager::doStartStrategyThread()
{
    if (tableTimerId < 0)
        tableTimerId = startTimer(tableIntervalMs, Qt::CoarseTimer);
}

void LocalStrategyManager::doSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    InstrumentQuoteModel held;
    {
        std::lock_guard<std::mutex> lock(quoteMutex);
        auto found = latestQuotes.find(quote.instrumentID);
        if (found == latestQuotes.end())
            return;
        found->mergeQuote(quote);
        found->instrumentID = quote.instrumentID;
        held = *found;
    }
    for (BaseStrategy *strategy : registrySnapshot()) {
        const StrategyModel model = strategy->modelCopy();
        if (model.status == StrategyStatus_Running && model.instrument.instrumentID == quote.instrumentID)
            emit strategy->signalQuoteUpdate(held);
    }
}

void LocalStrategyManager::doOrderChanged(QString tradeId, QList<LOCOrderModel> orders)
{
    // A stopped strategy follows its orders that still work until they end.
    for (BaseStrategy *strategy : registrySnapshot()) {
        const StrategyModel model = strategy->modelCopy();
        const bool following = model.status == StrategyStatus_Running || stillFollowing(*strategy, model);
        if (following && model.order.accountKey == tradeId)
            emit strategy->signalOrderUpdate(tradeId, orders);
    }
}

void LocalStrategyManager::doTradeChanged(QString tradeId, QList<LOCTradeModel> trades)
{
    // A paused strategy sends nothing, but its fills still count; so do
    // those of a stopped one's orders that still work.
    for (BaseStrategy *strategy : registrySnapshot()) {
        const StrategyModel model = strategy->modelCopy();
        if (counting(*strategy, model) && model.order.accountKey == tradeId)
            emit strategy->signalTradeUpdate(tradeId, trades);
    }
}

bool LocalStrategyManager::stillFollowing(const BaseStrategy &strategy, const StrategyModel &model)
{
    const bool over = model.status == StrategyStatus_Stopped || model.status == StrategyStatus_Finished;
    return over && !strategy.finished.load();
}

bool LocalStrategyManager::counting(const BaseStrategy &strategy, const StrategyModel &model)
{
    return model.status == StrategyStatus_Running || model.status == StrategyStatus_Paused
           || stillFollowing(strategy, model);
}

void LocalStrategyManager::doOrderError(QString tradeId, int, QString errorMsg, LOCOrderModel order)
{
    // Each strategy knows its orders by their keys, on its own thread, where
    // it places them: the error waits there for the step that placed it.
    for (BaseStrategy *strategy : registrySnapshot()) {
        if (strategy->modelCopy().order.accountKey == tradeId)
            emit strategy->signalOrderError(order, errorMsg);
    }
}

void LocalStrategyManager::doTradingDayChanged(QString tradeId, QString tradingDay, QStringList dayOrders,
                                               bool watchedThrough)
{
    // Paused and still following strategies too: their orders ended with
    // the day as well.
    for (BaseStrategy *strategy : registrySnapshot()) {
        const StrategyModel model = strategy->modelCopy();
        if (counting(*strategy, model) && model.order.accountKey == tradeId)
            emit strategy->signalTradingDayChanged(tradingDay, dayOrders, watchedThrough);
    }
}

void LocalStrategyManager::doOrdersUnlisted(QString tradeId, QStringList orderKeys)
{
    for (BaseStrategy *strategy : registrySnapshot()) {
        const StrategyModel model = strategy->modelCopy();
        if (counting(*strategy, model) && model.order.accountKey == tradeId)
            emit strategy->signalOrdersUnlisted(orderKeys);
    }
}

void LocalStrategyManager::doAddStrategy(StrategyModel model)
{
    model.id = nextStrategyId++;
    const std::optional<InstrumentModel> instrument = services.findInstrument(model.order.instrumentId);
    model.instrument = instrument.value_or(InstrumentModel());
    if (!instrument) {
        LogManager::instance()->addLog(3, QStringLiteral("策略添加失败：交易合约不存在"));
        return;
    }
    const std::optional<ProductModel> product = services.findProduct(*instrument);
    if (!product) {
        LogManager::instance()->addLog(3, QStringLiteral("策略添加失败：交易品种不存在"));
        return;
    }
    model.product = *product;
    if (!traderData()->findTraderDataByID(model.order.accountKey)) {
        LogManager::instance()->addLog(3, QStringLiteral("策略添加失败：交易账号不存在"));
        return;
    }
    BaseStrategy *strategy = nullptr;
    const bool ownThread = services.ownThreads;
    if (model.strategyType == QStringLiteral("定时拆单"))
        strategy = new straSplitTime(this, ownThread);
    else if (model.strategyType == QStringLiteral("随机冰山"))
        strategy = new straIceBerg(this, ownThread);
    else if (model.strategyType == QStringLiteral("VWAP"))
        strategy = new straVWap(this, ownThread);
    else if (model.strategyType == QStringLiteral("TWAP"))
        strategy = new straTWap(this, ownThread);
    if (!strategy)
        return;
    if (services.randomSource)
        strategy->setRandomSource(services.randomSource);
    model.createTime = QTime::currentTime();
    strategy->setModel(model);
    connect(strategy, &BaseStrategy::signalStatusChanged, this, &LocalStrategyManager::onStrategyStatusChanged);
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        strategies.insert(static_cast<int>(model.id), strategy);
    }
    if (strategy->parseParam()) {
        emit signalAddTableWidget(strategy->modelCopy());
        strategy->launch();
    } else {
        LOG(INFO) << QStringLiteral("策略提交失败，清检查参数是否正确！");
        LogManager::instance()->addLog(1, QStringLiteral("策略提交失败，清检查参数是否正确！"));
    }
}

void LocalStrategyManager::doChangeStatus(qlonglong id, StrategyStatus status)
{
    BaseStrategy *strategy = strategyById(static_cast<int>(id));
    if (!strategy)
        return;
    const int current = strategy->status();
    if (status == StrategyStatus_Run && current == StrategyStatus_Paused)
        emit strategy->signalStart();
    else if (status == StrategyStatus_Pause && current == StrategyStatus_Running)
        emit strategy->signalPause();
    else if (status == StrategyStatus_Stop && (current == StrategyStatus_Running || current == StrategyStatus_Paused))
        emit strategy->signalStop(QString());
}

void LocalStrategyManager::onStrategyStatusChanged(int)
{
    checkQuoteRegist();
}

void LocalStrategyManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == tableTimerId)
        tableTurn();
}

void LocalStrategyManager::tableTurn()
{
    // Whether each account has left, asked once a turn however many of its
    // strategies run.
    QHash<QString, QString> leftAccounts;
    for (BaseStrategy *strategy : registrySnapshot()) {
        // Asked first: once its thread has ended, the strategy's last change
        // is seen below and reaches the table before the strategy goes.
        const bool releasable = strategy->isReleasable();
        if (strategy->logChanged.exchange(false))
            emit signalUpdateTableWidget(strategy->modelCopy());
        if (!releasable) {
            const StrategyModel model = strategy->modelCopy();
            if (counting(*strategy, model)) {
                const QString &tradeId = model.order.accountKey;
                auto known = leftAccounts.constFind(tradeId);
                if (known == leftAccounts.constEnd())
                    known = leftAccounts.insert(tradeId, accountLeft(tradeId));
                const QString &why = known.value();
                if (!why.isEmpty())
                    emit strategy->signalAccountLeft(why);
            }
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(registryMutex);
            strategies.remove(static_cast<int>(strategy->modelCopy().id));
        }
        // Its thread has ended: nothing runs on it any more.
        delete strategy;
    }
}

QString LocalStrategyManager::accountLeft(const QString &tradeId)
{
    if (!traderData()->hasTraderData(tradeId))
        return QStringLiteral("交易账户已删除");
    if (services.loggedOut(tradeId))
        return QStringLiteral("交易账户已退出登录");
    return QString();
}

TraderDataManager *LocalStrategyManager::traderData()
{
    return services.traderData ? services.traderData : TraderDataManager::instance();
}

QList<BaseStrategy *> LocalStrategyManager::registrySnapshot() const
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return strategies.values();
}

void LocalStrategyManager::checkQuoteRegist()
{
    QStringList wanted;
    for (BaseStrategy *strategy : registrySnapshot()) {
        const StrategyModel model = strategy->modelCopy();
        if (model.status == StrategyStatus_Running && !wanted.contains(model.instrument.instrumentID))
            wanted.append(model.instrument.instrumentID);
    }
    QStringList stale;
    QStringList kept;
    QStringList added;
    {
        std::lock_guard<std::mutex> lock(quoteMutex);
        for (const QString &id : latestQuotes.keys()) {
            if (!wanted.contains(id)) {
                stale.append(id);
                latestQuotes.remove(id);
            }
        }
        for (const QString &id : wanted) {
            if (latestQuotes.contains(id)) {
                kept.append(id);
            } else {
                added.append(id);
                latestQuotes.insert(id, InstrumentQuoteModel());
            }
        }
    }
    services.registerQuotes(this, added, stale, kept);
}

void LocalStrategyManager::StopAllStrategy()
{
    if (stopped)
        return;
    stopped = true;
    if (listening)
        traderData()->removeSingleAccountListener(this);
    QList<BaseStrategy *> all;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        all = strategies.values();
        strategies.clear();
    }
    for (BaseStrategy *strategy : all) {
        strategy->shutdown();
        delete strategy;
    }
    QStringList held;
    {
        std::lock_guard<std::mutex> lock(quoteMutex);
        held = latestQuotes.keys();
        latestQuotes.clear();
    }
    if (!held.isEmpty())
        services.registerQuotes(this, {}, held, {});
}
