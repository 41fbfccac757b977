#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "db/LocalDBManager.h"
#include "localCondOrder/manager/CondOrderAddNotice.h"
#include "localCondOrder/manager/CondOrderDays.h"
#include "localCondOrder/manager/CondOrderDeletion.h"
#include "localCondOrder/manager/CondOrderExpiry.h"
#include "localCondOrder/manager/CondOrderFireCheck.h"
#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/EngineOrderReports.h"
#include "localCondOrder/manager/FiringCloseBound.h"
#include "localCondOrder/manager/TimeCondDueRule.h"
#include "manager/trade/TradingLoginState.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "model/PriceText.h"
#include "model/TickPrice.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"

#include <QThread>
#include <QTimerEvent>

#include <easylogging++.h>

namespace {

template <class Message>
LocalTimeCondOrderManager::SnapshotReply replyOf(const std::unique_ptr<Message> &message)
{
    LocalTimeCondOrderManager::SnapshotReply reply;
    if (!message)
        return reply;
    reply.result = message->result;
    for (const auto &entry : message->quoteList())
        reply.quotes.append(entry);
    return reply;
}

// Whether two copies of an order would go out alike.
bool sameOrder(const LocalTimeCondOrderModel &a, const LocalTimeCondOrderModel &b)
{
    return a.accountId == b.accountId && a.instrumentId == b.instrumentId && a.direction == b.direction
        && a.offset == b.offset && a.hedgeType == b.hedgeType && a.orderCount == b.orderCount
        && a.orderPriceType == b.orderPriceType && a.orderPrice == b.orderPrice && a.time == b.time;
}

QString threadIdText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

LocalTimeCondOrderManager::SnapshotReply LocalTimeCondOrderManager::fetchSnapshotFromMarket(const QString &instrumentId,
                                                                                        bool outer, bool backup)
{
    MarketManager *market = MarketManager::instance();
    const QStringList ids{instrumentId};
    if (outer) {
        const int session = market->getOuterSessionId();
        return backup ? replyOf(HttpCommUtil::fetchOuterBackupQuote(session, ids))
                      : replyOf(HttpCommUtil::fetchOuterQuote(session, ids));
    }
    const int session = market->getSessionId();
    return backup ? replyOf(HttpCommUtil::fetchBackupQuote(session, ids))
                  : replyOf(HttpCommUtil::fetchQuote(session, ids));
}

bool LocalTimeCondOrderManager::isUsableSnapshot(const SnapshotReply &reply, const QString &instrumentId)
{
    return reply.result == 0 && !reply.quotes.isEmpty() && reply.quotes.first().first == instrumentId
        && !reply.quotes.first().second.instrumentID.isEmpty();
}

LocalTimeCondOrderManager *LocalTimeCondOrderManager::instance()
{
    return SingletonHolder<LocalTimeCondOrderManager>::get(ExitOrder::LocalTimeCondOrderManagerPlace);
}

LocalTimeCondOrderManager::LocalTimeCondOrderManager()
    : LocalTimeCondOrderManager(Services())
{
}

LocalTimeCondOrderManager::LocalTimeCondOrderManager(Services services)
    : m_services(std::move(services))
    // The services are completed in the constructor's body: read when used.
    , m_firing({&m_services.insert, [this](const QString &tradeId) { return m_services.accountDay(tradeId); },
                [this](const QString &tradeId) {
                    return FiringCloseBound::bookOf(m_services.tradeProcessManager(), tradeId);
                },
                [this](const QString &instrumentId) {
                    return FiringCloseBound::separatePools(m_services.instrumentManager(), instrumentId);
                },
                &inbox, [this] { return m_services.clock().toMSecsSinceEpoch(); }, m_services.storeRetry},
               *this)
    , m_loginDoor([this, post = inbox.poster()] { post([this] { checkTimeCondOrders(); }); })
{
    // What the queued signals carry.
    qRegisterMetaType<LocalTimeCondOrderModel>("LocalTimeCondOrderModel");
    qRegisterMetaType<QList<LocalTimeCondOrderModel>>("QList<LocalTimeCondOrderModel>");
    qRegisterMetaType<LocalCondOrderState>("LocalCondOrderState");
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTime(); };
    if (!m_services.tradingDay)
        m_services.tradingDay = [] { return MarketManager::instance()->getTradingDay(); };
    if (!m_services.fetchSnapshot)
        m_services.fetchSnapshot = &fetchSnapshotFromMarket;
    if (!m_services.runFetch)
        m_services.runFetch = [this](std::function<void()> fetch) { m_fetchThreads.run(std::move(fetch)); };
    if (!m_services.loggedIn)
        m_services.loggedIn = &TradingLoginState::isLoggedIn;
    if (!m_services.insert) {
        m_services.insert = [this](const QString &tradeId, const QString &instrumentId,
                                   LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                   int volume, int orderRef, LOCTradeOrderPriceType priceType,
                                   LOCTradeHedgeType hedge, LOCTradeCommandCallback callback) {
            m_services.tradeProcessManager().reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, orderRef, priceType,
                                         hedge, std::move(callback));
        };
    }
}

LocalTimeCondOrderManager::~LocalTimeCondOrderManager()
{
    // Before anything of the engine goes: no unit's report is then inside
    // its connection.
    m_reports.end();
    inbox.close();
    stopOwnThread();
}

void LocalTimeCondOrderManager::init()
{
    if (initialised) {
        LOG(ERROR) << "时间条件单管理器已经初始化";
        return;
    }
    initialised = true;
    // Connected before the thread starts. The requests of other threads
    // cross through the inbox, whose own lock carries the records over; the
    // engine's own request for an order insertion stays on its thread.
    connect(this, &LocalTimeCondOrderManager::signalStartTimeCondOrder, this,
            [this] { inbox.post([this] { slotStartTimeCondOrder(); }); }, Qt::DirectConnection);
    connect(this, &LocalTimeCondOrderManager::signalAddLocalTimeCondOrderModel, this,
            [this](LocalTimeCondOrderModel order) { inbox.post([this, order] { addLocalTimeCondOrderModelSlot(order); }); },
            Qt::DirectConnection);
    connect(this, &LocalTimeCondOrderManager::signalAddLocalTimeCondOrderModels, this,
            [this](QList<LocalTimeCondOrderModel> orders) {
                inbox.post([this, orders] { addLocalTimeCondOrderModelsSlot(orders); });
            },
            Qt::DirectConnection);
    connect(this, &LocalTimeCondOrderManager::signalUpdateLocalTimeCondOrderModel, this,
            [this](LocalTimeCondOrderModel order) {
                inbox.post([this, order] { updateLocalTimeCondOrderModelSlot(order); });
            },
            Qt::DirectConnection);
    connect(this, &LocalTimeCondOrderManager::signalDeleteLocalTimeCondOrderModel, this,
            [this](int id) { inbox.post([this, id] { deleteLocalTimeCondOrderModelSlot(id); }); }, Qt::DirectConnection);
    connect(this,
            SIGNAL(signalStartlocalTimeCondOrderReqOrderInsert(QString, int, int, LocalTimeCondOrderModel,
                                                                InstrumentQuoteModel)),
            this,
            SLOT(localTimeCondOrderReqOrderInsertA(QString, int, int, LocalTimeCondOrderModel, InstrumentQuoteModel)));
    // A cancel's report settles a firing as a return does.
    m_reports.connect(
        &m_services.tradeProcessManager(), this, inbox.poster(),
        {[this](const QString &tradeId, const LOCOrderModel &order, OrderModelChangeType) {
             slotLOCTraderOrderUpdate(tradeId, order);
         },
         [this](const QString &tradeId, const LOCOrderModel &order) { slotLOCTraderOrderUpdate(tradeId, order); },
         [this](const QString &tradeId, LOCRtnErrOrderType type, int errorId, const QString &message,
                const LOCOrderModel &order) { slotLOCTraderOrderError(tradeId, type, errorId, message, order); },
         [this](const QString &tradeId, const QList<LOCOrderModel> &list) { slotLOCTraderOrderInit(tradeId, list); },
         {}});
    moveToOwnThread();
    m_loginDoor.open(m_services.traderDataManager());
}

void LocalTimeCondOrderManager::stopOwnThread()
{
    m_loginDoor.close();
    ThreadedManager::stopOwnThread();
}

void LocalTimeCondOrderManager::ownThreadFinishing()
{
    if (timerId > 0)
        killTimer(timerId);
    timerId = -1;
    // Through this thread's connection, before it goes.
    m_firing.threadEnding();
}

void LocalTimeCondOrderManager::slotStartTimeCondOrder()
{
    LOG(DEBUG) << "TimeCondOrder_subThreadId:" << threadIdText();
    if (!m_firing.load())
        emit signalStoredOrdersUnread(true, m_firing.notLoadedText());
    // Loaded or not: the orders loaded later, or added in this run, are
    // checked.
    startTimeCondOrderTimer();
}

void LocalTimeCondOrderManager::storedRead(const QList<LocalTimeCondOrderModel> &stored,
                                           const QList<LocalTimeCondOrderModel> &inFlight)
{
    if (!stored.isEmpty() || !inFlight.isEmpty())
        initSetTimeCondOrderList(stored, inFlight);
    m_firing.start(inFlight, orders);
    emit signalStoredOrdersUnread(false, QString());
    // Now, not a check later: an order due up to a minute before the start
    // (or before a later try read it) is still within its window.
    checkTimeCondOrders();
}

void LocalTimeCondOrderManager::startTimeCondOrderTimer()
{
    if (timerId > 0) {
        killTimer(timerId);
        timerId = -1;
    }
    const int id = startTimer(checkIntervalMs, Qt::CoarseTimer);
    if (id < 1) {
        LOG(ERROR) << "无法启动时间条件单的定时器";
        return;
    }
    timerId = id;
}

void LocalTimeCondOrderManager::initSetTimeCondOrderList(const QList<LocalTimeCondOrderModel> &stored,
                                                         const QList<LocalTimeCondOrderModel> &inFlight)
{
    orders.clear();
    const int tradingDay = m_services.tradingDay().toInt();
    // Without any reference data nothing can be judged (CondOrderExpiry):
    // the checks expire a day order of an earlier day all the same, and
    // leave one of an unknown instrument unsent.
    for (LocalTimeCondOrderModel order : stored) {
        bool instrumentMissing = false;
        const int accountDay = CondOrderDays::accountDay(m_services.accountDay(order.accountId), tradingDay);
        if (CondOrderExpiry::over(m_services.instrumentManager(), CondOrderExpiry::Order::of(order), tradingDay,
                                  accountDay, &instrumentMissing)) {
            order.condOrderState = LocalCondOrderState_Expired;
            m_firing.write(order);
            if (instrumentMissing)
                LOG(INFO) << QStringLiteral("初始化从数据库获取价格条件单model时，获取到过期合约：%1").arg(order.instrumentId);
            else
                LOG(INFO) << "初始化从数据库获取时间条件单model时，时间条件单已过期";
            continue;
        }
        orders.append(order);
    }
    // The orders still on their way show as triggered until settled.
    emit signalInitTableWidget(orders + inFlight);
    // Each row says again why it is held back; one that never fires says so.
    for (const LocalTimeCondOrderModel &order : qAsConst(orders)) {
        const QString memo = triggerOf(order).isValid() ? order.memo : CondOrderAddNotice::unreadableTimeLoaded(order);
        if (!memo.isEmpty())
            emit signalStateTimeCondOrder(order.id, order.condOrderState, memo);
    }
}

void LocalTimeCondOrderManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId)
        return;
    checkTimeCondOrders();
}

void LocalTimeCondOrderManager::checkTimeCondOrders()
{
    if (!m_services.loggedIn())
        return;
    expireDayOrdersOfEarlierDays();
    const QDateTime tickTime = m_services.clock();
    QList<QPair<int, LocalTimeCondOrderModel>> due;
    for (int i = 0; i < orders.size(); ++i) {
        const LocalTimeCondOrderModel &order = orders.at(i);
        // A paused order waits for the trader; one whose snapshot is on its
        // way fires with it.
        if (order.condOrderState != LocalCondOrderState_Normal || m_firing.inFlight(order.id)
            || m_fetching.contains(order.id))
            continue;
        const QTime trigger = triggerOf(order);
        if (!trigger.isValid()) {
            LOG(ERROR) << QStringLiteral("未能获取到合约：%1 ID:%2 时间条件单的有效时间...")
                              .arg(order.instrumentId)
                              .arg(order.id);
            continue;
        }
        // One past its window is paused; one held back for its mark is
        // tried again once its database may be.
        const QDateTime fellDue = fellDueAt(order, trigger, tickTime);
        if (fellDue.isValid() && !pauseIfLate(i, fellDue, tickTime) && !m_firing.waitsForStore(order.id))
            due.append({i, order});
    }
    // Each fired order leaves the working list as it is sent, so later
    // positions may shift; the copies taken above are what fires.
    for (const auto &entry : due) {
        if (mayFire(entry.second))
            fire(entry.second, entry.first, tickTime);
    }
    clearOutofdateTimeCondOrder(tickTime.time());
}

QTime LocalTimeCondOrderManager::triggerOf(const LocalTimeCondOrderModel &order)
{
    return QTime::fromString(order.time, QStringLiteral("hh:mm:ss"));
}

QDateTime LocalTimeCondOrderManager::fellDueAt(const LocalTimeCondOrderModel &order, const QTime &trigger,
                                               const QDateTime &at) const
{
    return TimeCondDueRule::fellDueAt(order.creationTime, trigger, at, productTrading(order.instrumentId));
}

bool LocalTimeCondOrderManager::productTrading(const QString &instrumentId) const
{
    bool known = false;
    const InstrumentModel instrument = m_services.instrumentManager().getInstrument(instrumentId, &known);
    return known && CondOrderFireCheck::productTrading(m_services.productManager(), instrument);
}

bool LocalTimeCondOrderManager::mayFire(const LocalTimeCondOrderModel &order)
{
    bool known = false;
    const InstrumentModel instrument = m_services.instrumentManager().getInstrument(order.instrumentId, &known);
    if (!known) {
        LOG(INFO) << QStringLiteral("无法找到ID为:%1 的合约，无法执行价格条件单报单").arg(order.instrumentId);
        return false;
    }
    // Said if the window passes: its market was closed.
    m_missed.marketSeen(order.id, CondOrderFireCheck::closedPhase(m_services.productManager(), instrument));
    return CondOrderFireCheck::productAllows(m_services.productManager(), instrument, QStringLiteral("时间条件单"));
}

void LocalTimeCondOrderManager::fire(const LocalTimeCondOrderModel &order, int position, const QDateTime &tickTime)
{
    const int customNo = FiringStep::customNoAt(tickTime, ++orderSequence);
    if (order.orderPriceType == '5')
        localTimeCondOrderReqOrderInsert(order.accountId, customNo, position, order);
    else
        getInstrumentSnapShot(order.accountId, customNo, position, order);
}

// The account is the order's own (the trade id is its accountId).
void LocalTimeCondOrderManager::localTimeCondOrderReqOrderInsert(const QString &, int customNo, int,
                                                                 const LocalTimeCondOrderModel &order)
{
    send(customNo, order, order.orderPrice);
}

void LocalTimeCondOrderManager::getInstrumentSnapShot(const QString &tradeId, int customNo, int position,
                                                      const LocalTimeCondOrderModel &order)
{
    // The fetch (up to two HTTP requests) runs away from this thread, which
    // goes on checking and firing the other orders meanwhile; its answer
    // comes back through the inbox, where the order as it then stands fires.
    m_fetching.insert(order.id);
    const SnapshotFetch fetch = m_services.fetchSnapshot;
    m_services.runFetch([this, post = inbox.poster(), fetch, tradeId, customNo, position, order] {
        const std::optional<InstrumentQuoteModel> quote = usableSnapshot(fetch, order.instrumentId);
        post([=] { snapshotAnswered(tradeId, customNo, position, order, quote); });
    });
}

std::optional<InstrumentQuoteModel> LocalTimeCondOrderManager::usableSnapshot(const SnapshotFetch &fetch,
                                                                              const QString &instrumentId)
{
    const bool outer = instrumentId.contains(QLatin1Char('.'));
    SnapshotReply reply = fetch(instrumentId, outer, false);
    if (!isUsableSnapshot(reply, instrumentId)) {
        if (reply.result != 0)
            LOG(ERROR) << QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:%1").arg(reply.result);
        reply = fetch(instrumentId, outer, true);
        if (!isUsableSnapshot(reply, instrumentId)) {
            LOG(ERROR) << "获取行情backup快照操作失败";
            return std::nullopt;
        }
    }
    return reply.quotes.first().second;
}

void LocalTimeCondOrderManager::snapshotAnswered(const QString &tradeId, int customNo, int position,
                                                 const LocalTimeCondOrderModel &order,
                                                 const std::optional<InstrumentQuoteModel> &quote)
{
    m_fetching.remove(order.id);
    // Without a snapshot the order stays waiting and is tried again at the
    // next check.
    if (quote)
        emit signalStartlocalTimeCondOrderReqOrderInsert(tradeId, customNo, position, order, *quote);
}

std::optional<double> LocalTimeCondOrderManager::firingPrice(const LocalTimeCondOrderModel &order,
                                                             const InstrumentQuoteModel &quote, float tick)
{
    CondOrderPriceRule::Order rule;
    rule.rule = order.orderPriceType;
    rule.direction = order.direction;
    rule.offset = order.offset;
    rule.storedPrice = order.orderPrice;
    rule.closeYesterdayPriced = false;
    if (order.orderPriceType != '4')
        return CondOrderPriceRule::price(rule, quote);
    // The over price is formed in single precision, the precision of the
    // quote and of the product tick, so it stays on the quote's price grid:
    // the tick moves the best prices before the rule reads them.
    InstrumentQuoteModel moved = quote;
    if (CondOrderPriceRule::isUsable(quote.askPrice1))
        moved.askPrice1 = quote.askPrice1 + tick;
    if (CondOrderPriceRule::isUsable(quote.bidPrice1))
        moved.bidPrice1 = quote.bidPrice1 - tick;
    return CondOrderPriceRule::price(rule, moved);
}

void LocalTimeCondOrderManager::localTimeCondOrderReqOrderInsertA(QString, int customNo, int,
                                                                  LocalTimeCondOrderModel order,
                                                                  InstrumentQuoteModel quote)
{
    bool known = false;
    const InstrumentModel instrument = m_services.instrumentManager().getInstrument(order.instrumentId, &known);
    if (!known && order.orderPriceType == '4')
        LOG(ERROR) << "无法找到合约对应的品种信息";
    const float tick = known && order.orderPriceType == '4'
                           ? CondOrderFireCheck::productTick(m_services.productManager(), instrument)
                           : 0.0f;
    const std::optional<double> price = firingPrice(order, quote, tick);
    if (!price) {
        LOG(ERROR) << QStringLiteral("时间条件单ID:%1 合约：%2 的行情快照没有所需价格，等待下次检查")
                          .arg(order.id)
                          .arg(order.instrumentId);
        return;
    }
    send(customNo, order, *price);
}

bool LocalTimeCondOrderManager::send(int customNo, const LocalTimeCondOrderModel &order, double formedPrice)
{
    // Requests handled while a snapshot was awaited may have changed or
    // deleted the order; only the order as it now stands may go out.
    const int index = indexOfOrder(order.id);
    if (index < 0 || !sameOrder(orders.at(index), order)) {
        LOG(INFO) << QStringLiteral("时间条件单ID:%1 已被修改或删除，不再报单").arg(order.id);
        return false;
    }
    // A snapshot that took long may answer past the window.
    const QDateTime sendTime = m_services.clock();
    if (pauseIfLate(index, fellDueAt(order, triggerOf(order), sendTime), sendTime))
        return false;
    // Snapshot prices and the over price's sum are single precision: only
    // the price put back on the tick is one the exchange takes.
    bool known = false;
    const InstrumentModel instrument = m_services.instrumentManager().getInstrument(order.instrumentId, &known);
    const std::optional<double> onTick =
        known ? TickPrice::onTick(formedPrice, instrument) : std::optional<double>(formedPrice);
    if (!onTick) {
        LOG(ERROR) << QStringLiteral("时间条件单ID:%1 合约：%2 的报单价格%3无效，等待下次检查")
                          .arg(order.id)
                          .arg(order.instrumentId, PriceText::of(order.instrumentId, formedPrice));
        return false;
    }
    const double price = *onTick;
    // The account is checked once the order is priced, right before it goes
    // out: the duplicate guard records what it is asked about, so an order
    // kept waiting (no snapshot, no price, no lots to close) must not be
    // its own repeat later.
    if (m_firing.nothingToClose(order, false, true))
        return false;
    if (!CondOrderFireCheck::accountAllows(m_services.traderDataManager(), CondOrderFireCheck::Order::of(order)))
        return false;
    LOG(INFO) << QStringLiteral("时间条件单已触发，ID:%1 合约：%2  报单价：%3 手数：%4 买卖：%5 开平：%6")
                     .arg(order.id)
                     .arg(order.instrumentId, PriceText::of(order.instrumentId, order.orderPrice))
                     .arg(order.orderCount)
                     .arg(static_cast<int>(order.direction))
                     .arg(static_cast<int>(order.offset));
    FiringStep::Request request;
    request.order = order;
    request.price = price;
    request.customNo = customNo;
    m_firing.fire({request});
    return true;
}

bool LocalTimeCondOrderManager::pauseIfLate(int index, const QDateTime &fellDue, const QDateTime &at)
{
    const LocalTimeCondOrderModel order = orders.at(index);
    const QDateTime startedAt = m_startedAt.value(order.id);
    if (!TimeCondDueRule::pastWindow(fellDue, startedAt, at, heldFiringWindowMs))
        return false;
    const bool sinceStart = startedAt.isValid() && startedAt > fellDue;
    if (m_firing.heldBack(order.id))
        m_firing.pauseHeldBack(order, QStringLiteral("触发状态未能写入本地数据库，") + m_missed.memo(order.id, sinceStart));
    else
        pauseLate(index, sinceStart, sinceStart ? startedAt : fellDue, at);
    return true;
}

void LocalTimeCondOrderManager::pauseLate(int index, bool sinceStart, const QDateTime &from, const QDateTime &now)
{
    LocalTimeCondOrderModel row = orders.at(index);
    row.condOrderState = LocalCondOrderState_Paused;
    const QString memo = m_missed.memo(row.id, sinceStart);
    row.memo = memo;
    const QString text = QStringLiteral("时间条件单ID:%1 合约：%2 %3（%4时间%5，现已过%6秒）")
                             .arg(row.id)
                             .arg(row.instrumentId, memo,
                                  sinceStart ? QStringLiteral("启动") : QStringLiteral("到期"),
                                  from.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                             .arg(from.secsTo(now));
    LOG(WARNING) << text;
    LogManager::instance()->addLog(LogLevelWarning, text);
    // Unstored, the pause holds for this run; a later start finds the order
    // past its window again and pauses it again.
    if (!m_firing.write(row)) {
        LOG(ERROR) << QStringLiteral("合约：%1,因到期未能报出引起的暂停ID为%2的时间条件单状态时出错...")
                          .arg(row.instrumentId)
                          .arg(row.id);
    }
    orders[index].condOrderState = LocalCondOrderState_Paused;
    orders[index].memo = memo;
    emit signalStateTimeCondOrder(row.id, LocalCondOrderState_Paused, memo);
}

void LocalTimeCondOrderManager::firingAccepted(const LocalTimeCondOrderModel &order)
{
    const int index = indexOfOrder(order.id);
    if (index >= 0)
        takeOut(index);
    emit signalStateTimeCondOrder(order.id, LocalCondOrderState_Triggered, QString());
}

void LocalTimeCondOrderManager::firingReturned(const LocalTimeCondOrderModel &order, const QString &memo)
{
    LocalTimeCondOrderModel row = order;
    row.memo = memo;
    // In place of the row the step keeps of it: a start shows the words again.
    m_firing.keep(row);
    const int index = indexOfOrder(order.id);
    if (index < 0) {
        orders.append(row);
    } else {
        orders[index].condOrderState = order.condOrderState;
        orders[index].memo = memo;
    }
    emit signalStateTimeCondOrder(order.id, order.condOrderState, memo);
}

void LocalTimeCondOrderManager::firingEnded(const LocalTimeCondOrderModel &order)
{
    // A firing that returned the order to work keeps the trader's start.
    if (indexOfOrder(order.id) < 0)
        m_startedAt.remove(order.id);
}

void LocalTimeCondOrderManager::slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order)
{
    m_firing.report(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalTimeCondOrderManager::slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId,
                                                        QString errorMsg, LOCOrderModel order)
{
    m_firing.report(tradeId, order, SentOrderOutcome::ofError(errType, errorId, errorMsg, order));
}

void LocalTimeCondOrderManager::slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> list)
{
    m_firing.settleFromList(tradeId, list);
}

void LocalTimeCondOrderManager::clearOutofdateTimeCondOrder(const QTime &tickTime)
{
    if (tickTime.toString(QStringLiteral("hh:mm")) != QLatin1String("16:30"))
        return;
    expireWhere([](const LocalTimeCondOrderModel &order) { return order.validType == 0; });
}

void LocalTimeCondOrderManager::expireDayOrdersOfEarlierDays()
{
    // Before anything is due: a day order whose account has moved on to a
    // later trading day never fires.
    const int marketDay = m_services.tradingDay().toInt();
    expireWhere([this, marketDay](const LocalTimeCondOrderModel &order) {
        const int day = CondOrderDays::accountDay(m_services.accountDay(order.accountId), marketDay);
        return CondOrderDays::dayOrderOver(order.validType, order.tradingDay, day);
    });
}

void LocalTimeCondOrderManager::expireWhere(const std::function<bool(const LocalTimeCondOrderModel &)> &over)
{
    for (int i = orders.size() - 1; i >= 0; --i) {
        if (!over(orders.at(i)) || m_firing.inFlight(orders.at(i).id))
            continue;
        LocalTimeCondOrderModel expired = orders.at(i);
        emit signalStateTimeCondOrder(expired.id, LocalCondOrderState_Expired, QString());
        expired.condOrderState = LocalCondOrderState_Expired;
        if (!m_firing.write(expired)) {
            LOG(ERROR) << QStringLiteral("合约：%1,因过期引起的修改ID为%2的时间条件单状态时出错...")
                              .arg(expired.instrumentId)
                              .arg(expired.id);
        }
        m_firing.forget(expired.id);
        m_startedAt.remove(expired.id);
        takeOut(i);
    }
}

void LocalTimeCondOrderManager::takeOut(int index)
{
    m_missed.forget(orders.at(index).id);
    orders.removeAt(index);
}

int LocalTimeCondOrderManager::indexOfOrder(int id) const
{
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).id == id)
            return i;
    }
    return -1;
}

void LocalTimeCondOrderManager::addLocalTimeCondOrderModelSlot(LocalTimeCondOrderModel order)
{
    add(order, nullptr);
}

void LocalTimeCondOrderManager::addLocalTimeCondOrderModelsSlot(QList<LocalTimeCondOrderModel> orders)
{
    QString refused;
    for (const LocalTimeCondOrderModel &order : qAsConst(orders))
        add(order, &refused);
}

void LocalTimeCondOrderManager::add(LocalTimeCondOrderModel order, QString *actionRefused)
{
    if (order.instrumentId.isEmpty() || m_firing.refusesUnread(QStringLiteral("新增")))
        return;
    LOG(DEBUG) << "TimeCondOrder_subThreadId2" << threadIdText();
    // Never due: accepted, it would wait for ever.
    if (!triggerOf(order).isValid()) {
        CondOrderAddNotice::unreadableTime(order, false);
        return;
    }
    order.tradingDay = CondOrderDays::stamp(m_services.accountDay(order.accountId), order.tradingDay);
    order.memo.clear();
    if (!CondOrderAddNotice::store(order, actionRefused)) {
        LOG(ERROR) << "本地时间条件单插入数据库失败";
        // Not placed: it never goes out.
        return;
    }
    emit signalAddTimeCondOrder(order);
    orders.append(order);
}

void LocalTimeCondOrderManager::updateLocalTimeCondOrderModelSlot(LocalTimeCondOrderModel order)
{
    if (order.instrumentId.isEmpty() || m_firing.refusesUnread(QStringLiteral("修改")))
        return;
    // An order on its way counts as fired until its fate is settled.
    const int index = m_firing.inFlight(order.id) ? -1 : indexOfOrder(order.id);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("修改价格条件单时，未能找到id：%1的Model,有可能是已经触发了引起的...").arg(order.id);
        return;
    }
    if (!triggerOf(order).isValid()) {
        CondOrderAddNotice::unreadableTime(order, true);
        return;
    }
    const LocalTimeCondOrderModel before = orders.at(index);
    const bool resumed =
        before.condOrderState == LocalCondOrderState_Paused && order.condOrderState == LocalCondOrderState_Normal;
    // The engine's words stay with the order until the trader starts it.
    order.memo = resumed ? QString() : before.memo;
    if (!m_firing.write(order)) {
        LOG(ERROR) << "修改时间条件单时，更新数据库数据时失败...";
        return;
    }
    emit signalUpdateTimeCondOrder(order);
    m_firing.forget(order.id);
    // Started by the trader, the order's window runs from now.
    if (resumed) {
        m_startedAt.insert(order.id, m_services.clock());
        m_missed.forget(order.id);
    }
    orders[index] = order;
    // Resumed, or its time readable now, the row no longer shows why it was
    // held back.
    if ((resumed && !before.memo.isEmpty()) || !triggerOf(before).isValid())
        emit signalStateTimeCondOrder(order.id, order.condOrderState, order.memo);
}

void LocalTimeCondOrderManager::deleteLocalTimeCondOrderModelSlot(int id)
{
    using Deletion = CondOrderDeletion<LocalTimeCondOrderModel>;
    const QString unread = m_firing.unreadRefusal(QStringLiteral("删除"));
    if (!unread.isEmpty()) {
        emit signalDeleteTimeCondOrderRefused(id, unread);
        return;
    }
    const bool inFlight = m_firing.inFlight(id);
    const int index = inFlight ? -1 : indexOfOrder(id);
    if (index < 0) {
        const QString refusal = Deletion::deleteNotWorking(id, inFlight, [this](const LocalTimeCondOrderModel &row) {
            return m_firing.write(row);
        });
        if (refusal.isEmpty())
            emit signalDeleteTimeCondOrder(id);
        else
            emit signalDeleteTimeCondOrderRefused(id, refusal);
        return;
    }
    LocalTimeCondOrderModel deleted = orders.at(index);
    deleted.isValid = 0;
    if (!m_firing.write(deleted)) {
        LOG(ERROR) << "删除时间条件单时，更新数据库数据时失败...";
        emit signalDeleteTimeCondOrderRefused(id, Deletion::unstoredText());
        return;
    }
    m_firing.forget(id);
    m_startedAt.remove(id);
    takeOut(index);
    emit signalDeleteTimeCondOrder(id);
}
