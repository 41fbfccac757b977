// LocalPriceCondOrderManager: its services and connections, the working
// list and its storage, the expiry and the quote registration.
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "db/LocalDBManager.h"
#include "localCondOrder/manager/CondOrderAddNotice.h"
#include "localCondOrder/manager/CondOrderDays.h"
#include "localCondOrder/manager/CondOrderDeletion.h"
#include "localCondOrder/manager/CondOrderExpiry.h"
#include "localCondOrder/manager/EngineOrderReports.h"
#include "localCondOrder/manager/FiringCloseBound.h"
#include "manager/trade/TradingLoginState.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/EngineOrderRegistry.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"

#include <QThread>

#include <chrono>
#include <utility>

#include <easylogging++.h>

namespace {

// Keeps the working list of price conditional orders, with its storage, expiry and quote
// registrations. init must run first: it resolves the services, connects the signals and moves the
// engine to its own thread, after which the start request loads the stored orders. Callers emit
// signals whose direct connections post the work to the inbox, and the slots run from there change
// the list. Adding, changing, deleting and expiring write the order to storage, tell the display
// by signal and keep the registrations in step with the instruments still in use.
QString threadIdText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

LocalPriceCondOrderManager *LocalPriceCondOrderManager::instance()
{
    return SingletonHolder<LocalPriceCondOrderManager>::get(ExitOrder::LocalPriceCondOrderManagerPlace);
}

// Starts with empty services; resolve fills the gaps during init, which is why the helpers below
// must not read them any earlier.
LocalPriceCondOrderManager::LocalPriceCondOrderManager()
    : LocalPriceCondOrderManager(Services())
{
}

// Here services names the parameter, so deregisterAtEnd must be initialised before the move
// empties it, which depends on the order the members are declared in. It is true only when the
// caller handed in a market or a registrar, not when resolve fetched them later. The helpers get
// pointers to the member or lambdas that read it through this, so they see what resolve fills in
// afterwards.
LocalPriceCondOrderManager::LocalPriceCondOrderManager(Services services)
    : deregisterAtEnd(services.market || services.registrar)
    , services(std::move(services))
    // The trade engine and the days are resolved at init: read when used.
    , firing({&this->services.insert, [this](const QString &tradeId) { return this->services.brokerDay(tradeId); },
              [this](const QString &tradeId) {
                  return this->services.tradeEngine ? FiringCloseBound::bookOf(*this->services.tradeEngine, tradeId)
                                                    : std::nullopt;
              },
              [this](const QString &instrumentId) {
                  return FiringCloseBound::separatePools(this->services.instrumentTable(), instrumentId);
              },
              &inbox, [this] { return this->services.steadyMs(); }, this->services.storeRetry},
             *this)
    , cancelFirst({this, &this->services.cancel, inbox.poster(), this->services.cancelWaitMs,
                   [this](const FiringStep::Request &request) { firing.fire({request}); },
                   [this](const FiringStep::Request &request, const QString &memo) {
                       // The order may have changed or left the list while its cancel was awaited.
                       // The working entry is therefore looked up now and preferred; the copy in
                       // the request serves only when the entry is gone, and the flag tells firing
                       // which of the two it got.
                       const int index = working.indexOf(request.order.id);
                       firing.holdUnsent(index >= 0 ? working.at(index) : request.order, index >= 0, memo);
                   }})
    , registration(this, &this->services.registrar,
                   [this](const QString &instrumentId) { return working.usesInstrument(instrumentId); }, inbox.poster())
    , notes([this](int id, LocalCondOrderState state, const QString &memo) {
        emit signalStatePriceCondOrder(id, state, memo);
    })
{
    // Qt can pass these types by value through a queued connection between threads only once they
    // are registered, so this is done before the engine emits anything.
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    qRegisterMetaType<LocalPriceCondOrderModel>("LocalPriceCondOrderModel");
    qRegisterMetaType<QList<LocalPriceCondOrderModel>>("QList<LocalPriceCondOrderModel>");
    qRegisterMetaType<LocalCondOrderState>("LocalCondOrderState");
    qRegisterMetaType<QuoteServerStatusModel>("QuoteServerStatusModel");
    qRegisterMetaType<LOCTradeHedgeType>("LOCTradeHedgeType");
    qRegisterMetaType<LOCTradeDirectionType>("LOCTradeDirectionType");
    qRegisterMetaType<LOCOrderModel>("LOCOrderModel");
    qRegisterMetaType<OrderModelChangeType>("OrderModelChangeType");
    qRegisterMetaType<LOCRtnErrOrderType>("LOCRtnErrOrderType");
    // Filled in only when the caller gave no clock of its own. The steady clock does not jump when
    // the system time is set, so waits measured with it keep their length.
    if (!this->services.steadyMs) {
        this->services.steadyMs = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    }
    // By default an order reference counts as owned elsewhere as soon as the registry names an
    // owner other than Owner_None for that account.
    if (!this->services.ownedElsewhere) {
        this->services.ownedElsewhere = [](const QString &tradeId, int orderRef) {
            return EngineOrderRegistry::instance().ownerOf(tradeId, orderRef) != EngineOrderRegistry::Owner_None;
        };
    }
}

LocalPriceCondOrderManager::~LocalPriceCondOrderManager()
{
    // Before anything of the engine goes: no unit's report is then inside
    // its connection.
    reports.end();
    // Closed before the thread is stopped, so that no new work is taken in while it winds down.
    inbox.close();
    // No slot may run while the members go.
    stopOwnThread();
    // A source that outlives this engine must not keep calling it. (The
    // process-wide market-data manager is deleted before this engine at
    // exit, its listener lists with it.)
    // Registrations still waiting in the closed inbox never went out.
    if (deregisterAtEnd)
        registration.deregisterAll();
}

// A table handed in wins over the process-wide one. The choice is made anew at each call and
// nothing is cached, so the singleton is not touched until it is needed; productTable and
// traderData work the same way.
MarketInstrumentManager &LocalPriceCondOrderManager::Services::instrumentTable() const
{
    return instruments ? *instruments : *MarketInstrumentManager::instance();
}

MarketProductManager &LocalPriceCondOrderManager::Services::productTable() const
{
    return products ? *products : *MarketProductManager::instance();
}

TraderDataManager &LocalPriceCondOrderManager::Services::traderData() const
{
    return traders ? *traders : *TraderDataManager::instance();
}

void LocalPriceCondOrderManager::init()
{
    // A second call must stop here: it would connect the signals again, and each request would
    // then be posted twice.
    if (initialized) {
        LOG(ERROR) << "LocalPriceCondOrderManager已经初始化";
        return;
    }
    LOG(DEBUG) << "LocalPriceCondOrderManager::init_ThreadID:" << threadIdText();
    initialized = true;
    // The order matters: connectRequests looks at the market and trade engine that resolve may
    // have just filled in, and the move to the own thread comes once the connections stand.
    services.resolve();
    connectRequests();
    moveToOwnThread();
}

void LocalPriceCondOrderManager::Services::resolve()
{
    // The process-wide engine's sources are the process-wide managers, all
    // created here on the GUI thread.
    if (!market && (!registrar || !tradingDay))
        market = MarketManager::instance();
    // Likewise the trade engine is fetched only for a missing insert or cancel. With both handed
    // in it may stay null, and then the order reports are not connected either.
    if (!tradeEngine && (!insert || !cancel))
        tradeEngine = LOCTradeProcessManager::instance();
    if (!registrar) {
        // The lambda captures a copy of the pointer, not this, so it stays valid if the Services
        // object is copied or moved.
        MarketManager *source = market;
        registrar = [source](IQuoteDataListener *listener, QuoteRegistType type, bool snapshot, QStringList ids,
                             MarketManager::RegistCallback callback) {
            return source->registQuote(listener, type, snapshot, ids, std::move(callback));
        };
    }
    if (!tradingDay) {
        MarketManager *source = market;
        tradingDay = [source] { return source->getTradingDay(); };
    }
    if (!brokerDay) {
        LOCTradeProcessManager *engine = tradeEngine;
        // Without a trade engine the account's day is 0; the callers pass it through CondOrderDays
        // together with a second day.
        brokerDay = [engine](const QString &tradeId) { return engine ? engine->tradingDayOf(tradeId) : 0; };
    }
    if (!insert) {
        LOCTradeProcessManager *engine = tradeEngine;
        insert = [engine](const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction,
                          LOCTradeOffsetType offset, double price, int volume, int orderRef,
                          LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge,
                          LOCTradeCommandCallback callback) {
            engine->reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, orderRef, priceType,
                                   hedge, std::move(callback));
        };
    }
    if (!cancel) {
        LOCTradeProcessManager *engine = tradeEngine;
        cancel = [engine](const QString &tradeId, const QString &orderKey, LOCTradeCommandCallback callback) {
            engine->reqOrderAction(tradeId, orderKey, std::move(callback));
        };
    }
    if (!loggedIn)
        loggedIn = &TradingLoginState::isLoggedIn;
}

void LocalPriceCondOrderManager::connectRequests()
{
    // Every entry hands its arguments over through the inbox. The
    // connections hold a poster, not the engine: one still running on
    // another thread while the engine goes finds it closed.
    const EngineInbox::Poster post = inbox.poster();
    // A direct connection runs the lambda on the emitting thread, where it does no more than post.
    // The arguments are captured by value, so they outlive the emit until the slot runs.
    connect(this, &LocalPriceCondOrderManager::signalStartPriceCondOrder, this,
            [this, post] { post([this] { slotStartPriceCondOrder(); }); }, Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalInstrumentSimpleQuoteReceived, this,
            [this, post](InstrumentQuoteModel quote) { post([this, quote] { slotInstrumentSimpleQuoteReceived(quote); }); },
            Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalAddLocalPriceCondOrderModel, this,
            [this, post](LocalPriceCondOrderModel order) { post([this, order] { addLocalPriceCondOrderModelSlot(order); }); },
            Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalAddLocalPriceCondOrderModels, this,
            [this, post](QList<LocalPriceCondOrderModel> orders) {
                post([this, orders] { addLocalPriceCondOrderModelsSlot(orders); });
            },
            Qt::DirectConnection);
    // The announced text travels with the order because add hands it to CondOrderAddNotice once
    // the order is stored.
    connect(this, &LocalPriceCondOrderManager::signalAddAnnouncedPriceCondOrderModel, this,
            [this, post](LocalPriceCondOrderModel order, QString announced) {
                post([this, order, announced] { add(order, announced); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalUpdateLocalPriceCondOrderModel, this,
            [this, post](LocalPriceCondOrderModel order) {
                post([this, order] { updateLocalPriceCondOrderModelSlot(order); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalDeleteLocalPriceCondOrderModel, this,
            [this, post](int id) { post([this, id] { deleteLocalPriceCondOrderModelSlot(id); }); }, Qt::DirectConnection);
    // The caller waits until the engine has trimmed; a call from the engine's
    // own thread (which would wait for itself) trims at once.
    connect(this, &LocalPriceCondOrderManager::signaldeleteLocalPriceCondOrderModelbyIns, this,
            [this](QString accountId, QString instrumentId, int volume, LOCTradeHedgeType hedge,
                   LOCTradeDirectionType direction) {
                inbox.postAndWait([=] {
                    deleteLocalPriceCondOrderModelbyInsSlot(accountId, instrumentId, volume, hedge, direction);
                });
            },
            Qt::DirectConnection);
    // The server status brings the new market day, which expires orders of all accounts. An
    // account's own day change comes through the reports below and expires that account's orders
    // alone.
    if (services.market)
        connect(services.market, &MarketManager::signalQuoteServerStatus, this,
                [this, post](QuoteServerStatusModel status) {
                    post([this, status] { clearOutofdateLocalPriceCondOrderModelSlot(status); });
                },
                Qt::DirectConnection);
    // What follows needs the trade engine itself, not just its insert and cancel functions.
    if (!services.tradeEngine)
        return;
    // The trading units report on their own threads (EngineOrderReports).
    // The account's day orders end with its trading day.
    reports.connect(
        services.tradeEngine, this, post,
        {[this](const QString &tradeId, const LOCOrderModel &order, OrderModelChangeType change) {
             slotLOCTraderOrderUpdate(tradeId, order, change);
         },
         [this](const QString &tradeId, const LOCOrderModel &order) { slotLOCTraderOrderAction(tradeId, order); },
         [this](const QString &tradeId, LOCRtnErrOrderType type, int errorId, const QString &message,
                const LOCOrderModel &order) { slotLOCTraderOrderError(tradeId, type, errorId, message, order); },
         [this](const QString &tradeId, const QList<LOCOrderModel> &list) { slotLOCTraderOrderInit(tradeId, list); },
         [this](const QString &tradeId) { slotLOCTraderTradingDayChanged(tradeId); }});
}

// Returns before anything is read: the signal posts slotStartPriceCondOrder, which does the
// loading.
void LocalPriceCondOrderManager::startPriceCondOrderThread()
{
    LOG(DEBUG) << "startPriceCondOrderThreadID:" << threadIdText();
    emit signalStartPriceCondOrder();
}

void LocalPriceCondOrderManager::updateLocalPriceCondOrderModel(LocalPriceCondOrderModel model)
{
    emit signalUpdateLocalPriceCondOrderModel(model);
}

void LocalPriceCondOrderManager::deleteLocalPriceCondOrderModelbyIns(QString accountId, QString instrumentId,
                                                                     int volume, LOCTradeHedgeType hedge,
                                                                     LOCTradeDirectionType direction)
{
    emit signaldeleteLocalPriceCondOrderModelbyIns(accountId, instrumentId, volume, hedge, direction);
}

// Called by the quote source for a registered instrument. Emitting the signal posts a copy of the
// quote, so the matching work does not hold up the source.
void LocalPriceCondOrderManager::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    emit signalInstrumentSimpleQuoteReceived(quote);
}

void LocalPriceCondOrderManager::takeOut(int index)
{
    const LocalPriceCondOrderModel &order = working.at(index);
    // Copied because order refers into the working list and must not be used after the entry is
    // taken out.
    const QString instrument = order.instrumentId;
    notes.forget(order.id);
    pausedForAbsence.remove(order.id);
    working.takeOut(index);
    // Comes after the entry has left the list: registration asks usesInstrument whether the
    // instrument is still needed, and the order taken out must no longer count.
    registration.update(instrument, QString());
}

void LocalPriceCondOrderManager::slotStartPriceCondOrder()
{
    LOG(DEBUG) << "PriceCondOrder_subThreadId:" << threadIdText();
    // A failed load is reported with its reason, and the start goes on. Until the stored orders
    // are read, add, update and delete refuse or put off their work through firing.
    if (!firing.load())
        emit signalStoredOrdersUnread(true, firing.notLoadedText());
    // Set before the waiting settles run, so that they find the start already tried. exchange
    // empties the list first, so a settle that adds to it cannot disturb the loop.
    startTried = true;
    for (const std::function<void()> &settle : std::exchange(settlesBeforeStart, {}))
        settle();
}

void LocalPriceCondOrderManager::storedRead(const QList<LocalPriceCondOrderModel> &stored,
                                            const QList<LocalPriceCondOrderModel> &inFlight)
{
    if (!stored.isEmpty() || !inFlight.isEmpty())
        initSetPriceCondOrderList(stored, inFlight);
    for (const LocalPriceCondOrderModel &order : inFlight) {
        firingPairs.add(order);
        autoStopFirings.fired(order);
    }
    firing.start(inFlight, working.orders());
    emit signalStoredOrdersUnread(false, QString());
}

void LocalPriceCondOrderManager::initSetPriceCondOrderList(QList<LocalPriceCondOrderModel> stored,
                                                           const QList<LocalPriceCondOrderModel> &inFlight)
{
    working.clear();
    const int day = services.tradingDay().toInt();
    // Walks the by-value copy by reference, so an expired order can have its state changed and
    // written in place. It is then skipped: it reaches neither the working list nor the table.
    for (LocalPriceCondOrderModel &order : stored) {
        bool instrumentMissing = false;
        const int accountDay = CondOrderDays::accountDay(services.brokerDay(order.accountId), day);
        // Both the market day and the account's day are weighed, since an account's trading day
        // can differ from the market's. instrumentMissing only picks the log text.
        if (CondOrderExpiry::over(services.instrumentTable(), CondOrderExpiry::Order::of(order), day, accountDay,
                                  &instrumentMissing)) {
            order.condOrderState = LocalCondOrderState_Expired;
            firing.write(order);
            if (instrumentMissing)
                LOG(ERROR) << QStringLiteral("初始化从数据库获取价格条件单model时，获取到过期合约：%1").arg(order.instrumentId);
            else
                LOG(ERROR) << "初始化从数据库获取价格条件单model时，价格条件单已过期";
            continue;
        }
        // A paused automatic stop protects nothing until the trader starts
        // it: said at every start, never left to be found.
        if (order.isStopLossProfit == 1 && order.condOrderState == LocalCondOrderState_Paused)
            notes.pausedAtStart(order);
        working.append(order);
    }
    // The orders still on their way show as triggered until settled.
    const QList<LocalPriceCondOrderModel> toRegister = working.orders();
    emit signalInitTableWidget(toRegister + inFlight);
    // Only working orders are registered here. Those in flight have already fired and no longer
    // wait for a price, though the table shows them.
    for (const LocalPriceCondOrderModel &order : toRegister)
        registration.update(QString(), order.instrumentId);
}

void LocalPriceCondOrderManager::addLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order)
{
    add(order, QString());
}

void LocalPriceCondOrderManager::addLocalPriceCondOrderModelsSlot(QList<LocalPriceCondOrderModel> orders)
{
    // One text is shared by the whole batch and passed to every store call, so the orders count as
    // a single action there. A refused order does not stop the ones after it, as the result of add
    // is not looked at.
    QString refused;
    for (const LocalPriceCondOrderModel &order : qAsConst(orders))
        add(order, QString(), &refused);
}

// Returns true only when the order is stored, in the working list and registered. An automatic
// stop put off until the stored orders are read also gives false, although it may be added later;
// that later call passes no actionRefused, because the caller's string may be gone by then.
bool LocalPriceCondOrderManager::add(LocalPriceCondOrderModel order, const QString &announced, QString *actionRefused)
{
    if (order.instrumentId.isEmpty())
        return false;
    // An automatic stop waits for the stored ones, which it may stand
    // beside, and is added once they are read; the trader's own order is
    // refused meanwhile, with words.
    if (order.isStopLossProfit == 1
        && firing.deferUnread([this, order, announced] { add(order, announced); }))
        return false;
    if (firing.refusesUnread(QStringLiteral("新增")))
        return false;
    LOG(DEBUG) << "PriceCondOrder_subThreadId2" << threadIdText();
    // Stamped before storing, so that the stored row and the working entry carry the same trading
    // day.
    order.tradingDay = CondOrderDays::stamp(services.brokerDay(order.accountId), order.tradingDay);
    if (!CondOrderAddNotice::store(order, actionRefused)) {
        LOG(ERROR) << "添加数据时，本地条件单插入数据库失败";
        // Not placed: nothing watches the price for it.
        return false;
    }
    CondOrderAddNotice::stored(announced);
    emit signalAddPriceCondOrder(order);
    // The order joins the list before its instrument is registered, so usesInstrument already
    // answers yes for it. An empty first argument to registration.update means no instrument is
    // left behind.
    working.append(order);
    registration.update(QString(), order.instrumentId);
    return true;
}

void LocalPriceCondOrderManager::updateLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order)
{
    if (firing.refusesUnread(QStringLiteral("修改")))
        return;
    // The trader's own word on it ends what a login's list made of it.
    if (update(order))
        pausedForAbsence.remove(order.id);
}

// Storage is written first: if that fails, the working order keeps its old values and no update
// signal goes out. False also comes back for an empty instrument, for an order in flight and for
// an unknown id.
bool LocalPriceCondOrderManager::update(const LocalPriceCondOrderModel &order)
{
    if (order.instrumentId.isEmpty())
        return false;
    // An order on its way counts as fired until its fate is settled.
    const int index = inFlight(order.id) ? -1 : working.indexOf(order.id);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("修改价格条件单时，未能找到id：%1的Model,有可能是已经触发了引起的...").arg(order.id);
        return false;
    }
    if (!firing.write(order)) {
        LOG(ERROR) << "修改价格条件单时，更新数据库数据时失败...";
        return false;
    }
    emit signalUpdatePriceCondOrder(order);
    firing.forget(order.id);
    // The old instrument and state must be read before replace overwrites the entry.
    const QString previous = working.at(index).instrumentId;
    const bool resumed = working.at(index).condOrderState == LocalCondOrderState_Paused
                         && order.condOrderState == LocalCondOrderState_Normal;
    working.replace(index, order);
    // Resumed, the order no longer shows why it was held back.
    if (resumed && notes.clearMemo(order.id))
        emit signalStatePriceCondOrder(order.id, LocalCondOrderState_Normal, QString());
    // An order moved to another instrument takes its registration along.
    if (previous != order.instrumentId) {
        // The new instrument is registered before the old one is let go. By then the list holds
        // the new version, so the old instrument stays in use only if another order still needs
        // it.
        registration.update(QString(), order.instrumentId);
        registration.update(previous, QString());
    }
    return true;
}

// Ends in a delete signal or a refusal with its reason. A working order goes through remove, which
// emits the delete signal itself, hence the return after it. An order in flight or no longer in
// the list is left to deleteNotWorking, whose empty answer means the deletion was done.
void LocalPriceCondOrderManager::deleteLocalPriceCondOrderModelSlot(int id)
{
    using Deletion = CondOrderDeletion<LocalPriceCondOrderModel>;
    const QString unread = firing.unreadRefusal(QStringLiteral("删除"));
    if (!unread.isEmpty()) {
        emit signalDeletePriceCondOrderRefused(id, unread);
        return;
    }
    if (!inFlight(id) && working.indexOf(id) >= 0) {
        if (!remove(id, 0))
            emit signalDeletePriceCondOrderRefused(id, Deletion::unstoredText());
        return;
    }
    const QString refusal = Deletion::deleteNotWorking(id, inFlight(id), [this](const LocalPriceCondOrderModel &row) {
        return firing.write(row);
    });
    if (refusal.isEmpty())
        emit signalDeletePriceCondOrder(id);
    else
        emit signalDeletePriceCondOrderRefused(id, refusal);
}

// Used with takenPartner 0 for an ordinary delete, where a failed write keeps the order in place
// and gives false. With a partner's id the row goes through writeOwn with that id, and the order
// leaves the list without a check of the result here.
bool LocalPriceCondOrderManager::remove(int id, int takenPartner)
{
    const int index = inFlight(id) ? -1 : working.indexOf(id);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("删除价格条件单时，未能找到id：%1的Model,有可能是已经触发了引起的...").arg(id);
        return false;
    }
    LocalPriceCondOrderModel deleted = working.at(index);
    // The row is not erased from storage but written back marked as no longer valid. The change is
    // made on a copy, so a failed write leaves the working entry as it was.
    deleted.isValid = 0;
    if (takenPartner != 0) {
        firing.writeOwn(deleted, {UnstoredFirings::Kind::PartnerTaken, takenPartner});
    } else if (!firing.write(deleted)) {
        LOG(ERROR) << "删除价格条件单时，更新数据库数据时失败...";
        return false;
    }
    firing.forget(id);
    takeOut(index);
    emit signalDeletePriceCondOrder(id);
    return true;
}

void LocalPriceCondOrderManager::clearOutofdateLocalPriceCondOrderModelSlot(QuoteServerStatusModel status)
{
    const int day = status.tradingDay.toInt();
    // toInt gives 0 for an empty or non-numeric day, and such a status must not be used to judge
    // expiry.
    if (day <= 0)
        return;
    expireOrders(day, QString());
}

void LocalPriceCondOrderManager::slotLOCTraderTradingDayChanged(QString tradeId)
{
    expireOrders(services.tradingDay().toInt(), tradeId);
}

void LocalPriceCondOrderManager::expireOrders(int marketDay, const QString &account)
{
    // The ids are collected first and the orders taken out afterwards, because taking out changes
    // the list this loop walks. An empty account stands for all accounts.
    QSet<int> expired;
    for (const LocalPriceCondOrderModel &order : working.entries()) {
        if (PriceCondWorkingList::isHole(order))
            continue;
        bool instrumentMissing = false;
        // An order in flight is passed over even when its day is over: its fate is settled by the
        // firing, not by the calendar.
        if ((account.isEmpty() || order.accountId == account) && !inFlight(order.id)
            && CondOrderExpiry::over(services.instrumentTable(), CondOrderExpiry::Order::of(order), marketDay,
                                     CondOrderDays::accountDay(services.brokerDay(order.accountId), marketDay),
                                     &instrumentMissing))
            expired.insert(order.id);
    }
    expire(expired);
}

void LocalPriceCondOrderManager::expire(const QSet<int> &ids)
{
    // Walked from the end, so that taking out entry i cannot shift the entries still to be
    // visited.
    for (int i = working.size() - 1; i >= 0; --i) {
        if (!ids.contains(working.at(i).id))
            continue;
        // A copy, as the state is changed only for the stored row; the working entry itself is
        // taken out below.
        LocalPriceCondOrderModel order = working.at(i);
        emit signalStatePriceCondOrder(order.id, LocalCondOrderState_Expired, QString());
        order.condOrderState = LocalCondOrderState_Expired;
        // A failed write is logged but does not keep the order: it is taken out all the same and
        // can no longer fire.
        if (!firing.write(order))
            LOG(ERROR) << QStringLiteral("合约：%1,因过期引起的修改ID为%2的时间条件单状态时出错...")
                              .arg(order.instrumentId)
                              .arg(order.id);
        firing.forget(order.id);
        takeOut(i);
    }
}
