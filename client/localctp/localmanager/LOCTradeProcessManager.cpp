/*
 * Holds the trading accounts' process units and hands order, settlement and rate requests to the
 * unit with the matching tradeID, provided it is running. A repeating timer drives the reconnect
 * check: in trading time it replaces units that lost their broker, outside it it drops them and
 * pauses and resumes logins around two maintenance windows. The unit list, the ledgers and the
 * published comingBack set are shared under unitsMutex; pausedAccounts, failedRestarts, remaking
 * and pendingStarts are used without it and so need a single thread. Waits here process events, so
 * other methods can run in the middle of a start or stop. After the private lists change,
 * publishComingBack must run before other threads can see it.
 */
#include "localctp/localmanager/LOCTradeProcessManager.h"

#include "localctp/localunit/LOCTradeCommandReqOrderAction.h"
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"
#include "localctp/localunit/LOCTradeCommandReqQryDayOrMonthSettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "localctp/localunit/LOCTradeCommandStartUnit.h"
#include "localctp/localunit/LOCTradeCommandStopUnit.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/market/MarketManager.h"
#include "util/LogManager.h"
#include "util/LogManagerData.h"
#include "util/SingletonHolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaType>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <easylogging++.h>

namespace {

// Gives 0 when nothing failed, 1 when some did and 2 when all did: with three accounts, one
// failure gives 1 and three give 2. An empty request counts as success, because the zero test
// comes first.
int outcomeOf(int accounts, int failed)
{
    if (failed == 0)
        return 0;
    return failed < accounts ? 1 : 2;
}

// Fills a Command with the result of a start or stop over several accounts. The command lives on
// this stack frame, so the callback must take what it needs before it returns and not keep the
// pointer.
template <class Command>
void reportOutcome(const QList<AccountModel> &accounts, const QList<AccountModel> &failed,
                   const LOCTradeCommandCallback &callback)
{
    if (!callback)
        return;
    Command command;
    command.accounts = accounts;
    command.failedAccounts = failed;
    command.outcome = outcomeOf(accounts.size(), failed.size());
    callback(&command);
}

// The process's log view and market-data manager, looked up at each call:
// the exit's teardown may end either before a unit's last words.
LOCUnitOutside processOutside()
{
    LOCUnitOutside outside;
    outside.userLog = [](int level, const QString &text) { LogManager::instance()->addLog(level, text); };
    outside.market.status = [] { return int(MarketManager::instance()->getStatus()); };
    outside.market.sessionId = [](bool outer) {
        MarketManager *market = MarketManager::instance();
        return int(outer ? market->getOuterSessionId() : market->getSessionId());
    };
    outside.market.registQuote = [](IQuoteDataListener *listener, QuoteRegistType type, bool pushSnapshotNow,
                                     const QStringList &ids, MarketManager::RegistCallback callback) {
        return MarketManager::instance()->registQuote(listener, type, pushSnapshotNow, ids, std::move(callback));
    };
    return outside;
}

} // namespace

LOCTradeProcessManager *LOCTradeProcessManager::instance()
{
    return SingletonHolder<LOCTradeProcessManager>::get(ExitOrder::LOCTradeProcessManagerPlace);
}

LOCTradeProcessManager::LOCTradeProcessManager()
    : unitOutside(processOutside())
{
    // The records the signals carry across threads.
    qRegisterMetaType<TraderStatus>("TraderStatus");
    qRegisterMetaType<LOCTradingAccountModel>("LOCTradingAccountModel");
    qRegisterMetaType<QList<LOCInvestorPositionModel>>("QList<LOCInvestorPositionModel>");
    qRegisterMetaType<QList<LOCOrderModel>>("QList<LOCOrderModel>");
    qRegisterMetaType<QList<LOCTradeModel>>("QList<LOCTradeModel>");
    qRegisterMetaType<QList<LOCInstrumentExchangeRate>>("QList<LOCInstrumentExchangeRate>");
    qRegisterMetaType<LOCSettlementInfoConfirm>("LOCSettlementInfoConfirm");
    qRegisterMetaType<QList<LOCInvestor>>("QList<LOCInvestor>");
    qRegisterMetaType<LOCOrderModel>("LOCOrderModel");
    qRegisterMetaType<OrderModelChangeType>("OrderModelChangeType");
    qRegisterMetaType<LOCRtnErrOrderType>("LOCRtnErrOrderType");
    qRegisterMetaType<LOCTradeModel>("LOCTradeModel");
    qRegisterMetaType<PositionModelChangeType>("PositionModelChangeType");
    qRegisterMetaType<LOCSettlementInfo>("LOCSettlementInfo");
    qRegisterMetaType<LOCNewDayBook>("LOCNewDayBook");

    // Queued, so the slot runs from this manager's own event loop whichever thread emits the
    // status, and the plain fields it writes stay with the thread that also runs the unit check.
    connect(MarketManager::instance(), &MarketManager::signalQuoteServerStatus, this,
            &LOCTradeProcessManager::slotQuoteServerStatus, Qt::QueuedConnection);
    unitCheckTimer = new QTimer(this);
    unitCheckTimer->setInterval(unitCheckIntervalMs);
    connect(unitCheckTimer, &QTimer::timeout, this, &LOCTradeProcessManager::clearUnitTimerEvent);
    unitCheckTimer->start();
}

LOCTradeProcessManager::~LOCTradeProcessManager()
{
    // The list is emptied under the lock and the units are stopped after it is released; a lookup
    // made by an event handler during a stop then neither blocks on the mutex nor finds a unit
    // being torn down.
    QList<std::shared_ptr<LOCTradeProcessUnit>> all;
    {
        std::lock_guard<WatchedMutex> lock(unitsMutex);
        all.swap(units);
    }
    for (const auto &unit : all)
        stopUnit(*unit);
}

std::shared_ptr<LOCTradeProcessUnit> LOCTradeProcessManager::adopt(LOCTradeProcessUnit *unit)
{
    return std::shared_ptr<LOCTradeProcessUnit>(unit, [](LOCTradeProcessUnit *done) {
        // A unit is a QObject of the GUI thread; a last reference dropped on
        // another thread hands it back there.
        if (QThread::currentThread() == done->thread())
            delete done;
        else
            done->deleteLater();
    });
}

// Returns a counted reference, so the unit stays alive for the caller even if it is taken off the
// list right after the lock is released. Null when the account has no unit.
std::shared_ptr<LOCTradeProcessUnit> LOCTradeProcessManager::findUnit(const QString &tradeID)
{
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    for (const auto &unit : units) {
        if (unit->loginTexts().tradeID() == tradeID)
            return unit;
    }
    return nullptr;
}

// The copy holds a reference to each unit, so callers can walk it without the lock while the real
// list changes; a unit in it may already have been removed from that list.
QList<std::shared_ptr<LOCTradeProcessUnit>> LOCTradeProcessManager::unitsSnapshot()
{
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    return units;
}

// Creates the ledger at the first request. The map keeps its own reference, so a unit made later
// for the same tradeID continues with the ledger its predecessor used. The reference into the map
// is good only under the lock; the returned pointer may be kept.
std::shared_ptr<AccountLedger> LOCTradeProcessManager::ledgerOf(const QString &tradeID)
{
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    std::shared_ptr<AccountLedger> &ledger = ledgers[tradeID];
    if (!ledger)
        ledger = std::make_shared<AccountLedger>();
    return ledger;
}

// Unlike ledgerOf this creates nothing: value() leaves the map alone for an unknown id, and the
// answer is then 0. The day is read after the list lock is released, which keeps the ledger's own
// work out of it.
int LOCTradeProcessManager::tradingDayOf(const QString &tradeID)
{
    std::shared_ptr<AccountLedger> ledger;
    {
        std::lock_guard<WatchedMutex> lock(unitsMutex);
        ledger = ledgers.value(tradeID);
    }
    return ledger ? ledger->day() : 0;
}

// Waits about ms milliseconds while the calling thread keeps handling its events. Handlers run
// inside this call, so callers must look again at units and lists afterwards. Each round gives
// events at most 20 ms or what is left; a slow handler can still overrun the limit. Zero or less
// returns at once.
void LOCTradeProcessManager::waitWithEvents(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        const int left = int(ms - elapsed.elapsed());
        // With 50 ms to go the slice is 20 ms, with 7 ms to go it is 7, so an ordinary round does
        // not pass the end by much. The short sleep below keeps an empty queue from turning the
        // loop into a busy one.
        QCoreApplication::processEvents(QEventLoop::AllEvents, qMin(left, 20));
        // processEvents returns at once when nothing is queued.
        QThread::msleep(quint32(qBound(0, left, 2)));
    }
}

// Brings a unit to rest in order: ask, disconnect if it was running, reset, then report the state
// the reset left. A unit still connecting or logging in is only asked to stop and keeps its state,
// so a caller that needs it ended at once must reset it itself, as stopAllUnits does.
void LOCTradeProcessManager::stopUnit(LOCTradeProcessUnit &unit)
{
    unit.askToStop();
    const int state = unit.lifecycle().unitState();
    if (state == LOCTradeProcessUnit::UnitState_Connecting || state == LOCTradeProcessUnit::UnitState_LoggingIn)
        return;
    if (state == LOCTradeProcessUnit::UnitState_Running)
        unit.disconnectCTPObject();
    unit.resetUnit(true);
    unit.notifyUnitStatus(unit.lifecycle().unitState());
}

// The login data and the history must be in place before startProcessUnit. The unit is not on the
// list yet: the caller appends the returned one, and until then findUnit does not see it. Null
// means the start failed; the unit has then been stopped and goes with the local reference.
std::shared_ptr<LOCTradeProcessUnit> LOCTradeProcessManager::createAndStartUnit(const AccountModel &account,
                                                                                bool wasReconnecting)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = adopt(new LOCTradeProcessUnit(this));
    unit->setCTPLoginInfo(account);
    unit->takeLoginHistory(wasReconnecting);
    if (unit->startProcessUnit())
        return unit;
    stopUnit(*unit);
    return nullptr;
}

// The caller's own reference keeps the unit alive past this call, so its destructor does not run
// under the lock.
void LOCTradeProcessManager::removeUnit(const std::shared_ptr<LOCTradeProcessUnit> &unit)
{
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    units.removeAll(unit);
}

// Replaces a stopped unit by whatever make sets up. Before it returns, make must have listed the
// new unit or recorded the account in failedRestarts: the second publish rebuilds the set without
// the remaking mark, and an account found in neither place would then read as logged out.
bool LOCTradeProcessManager::remakeUnit(std::shared_ptr<LOCTradeProcessUnit> stopped,
                                        const std::function<bool()> &make)
{
    // Marked as the old unit goes, in one step under the list's lock, and
    // published after the new one is kept: a strategy that reads the account
    // meanwhile finds a unit or the mark, never neither, and does not let go
    // of it.
    const QString tradeID = stopped->loginTexts().tradeID();
    remaking.insert(tradeID);
    publishComingBack(stopped);
    // Drops this reference before the new login starts, so the old unit can be freed first when
    // nobody else holds it. startAccount moves its reference in for that; in checkDuringTrading
    // the snapshot keeps the unit until the loop is over.
    stopped.reset();
    const bool made = make();
    remaking.remove(tradeID);
    publishComingBack();
    return made;
}

// Starts the account or finds that it needs no start. True also covers a unit that is already
// connecting, logging in or running, so the caller waits for it as for a fresh one; false means it
// was refused or the start failed.
bool LOCTradeProcessManager::startAccount(const AccountModel &account)
{
    const auto keep = [this](const std::shared_ptr<LOCTradeProcessUnit> &started) {
        if (!started)
            return false;
        std::lock_guard<WatchedMutex> lock(unitsMutex);
        units.append(started);
        return true;
    };
    // One unit per account, whatever rows of it the list holds: two would
    // log it in twice, and every order to it would go twice.
    const QString servedBy = servedUnderAnotherId(account);
    if (!servedBy.isEmpty()) {
        const QString text = QString("账户%1已由编号%2的同一账户登录，编号%3的账户不再启动")
                                 .arg(account.accountName, servedBy)
                                 .arg(account.id);
        unitOutside.userLog(LogLevelError, text);
        LOG(ERROR) << text;
        return false;
    }
    std::shared_ptr<LOCTradeProcessUnit> unit = findUnit(QString::number(account.id));
    if (!unit) {
        LOG(INFO) << QString("正式启动账号，登录信息为:%1").arg(account.toString());
        return keep(createAndStartUnit(account));
    }
    LOG(INFO) << QString("在Manager中已经存在Trader:%1").arg(account.toString());
    const int state = unit->lifecycle().unitState();
    // An idle unit is used again with the current login data instead of being replaced. It is on
    // the list already, so keep is not called for it.
    if (state == LOCTradeProcessUnit::UnitState_Idle) {
        unit->setCTPLoginInfo(account);
        return unit->startProcessUnit();
    }
    // Relies on the order of the state values: those below Disconnecting mean a login under way or
    // done and are left alone, while Disconnecting and the later ones go on to be stopped and
    // remade.
    if (state < LOCTradeProcessUnit::UnitState_Disconnecting)
        return true;
    LOG(INFO) << QString("stopProcessUnit start Trader:%1").arg(account.toString());
    stopUnit(*unit);
    const bool wasReconnecting = unit->lifecycle().reconnecting();
    return remakeUnit(std::move(unit), [&] {
        LOG(INFO) << QString("stopProcessUnit finish Trader:%1").arg(account.toString());
        LOG(INFO) << QString("startProcessUnit start Trader:%1").arg(account.toString());
        const bool started = keep(createAndStartUnit(account, wasReconnecting));
        LOG(INFO) << QString("startProcessUnit finish Trader:%1").arg(account.toString());
        return started;
    });
}

// Finds another row with the same broker and account name that is in use, and returns its id, or
// an empty string. If row 3 is running and row 7 names the same account, asking for row 7 gives
// "3" and startAccount refuses it. Paused accounts and failed restarts count too, since the unit
// check will log them in again.
QString LOCTradeProcessManager::servedUnderAnotherId(const AccountModel &account)
{
    const QString tradeID = QString::number(account.id);
    const auto same = [&](const AccountModel &other) {
        return QString::number(other.id) != tradeID && other.brokerId == account.brokerId
               && other.accountName == account.accountName;
    };
    for (const AccountModel &paused : qAsConst(pausedAccounts)) {
        if (same(paused))
            return QString::number(paused.id);
    }
    for (const auto &entry : qAsConst(failedRestarts)) {
        if (same(entry.first))
            return QString::number(entry.first.id);
    }
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    for (const auto &unit : qAsConst(units)) {
        const LOCUnitLifecycle &cycle = unit->lifecycle();
        // An idle unit does not block another row, nor does a disconnected one, unless it is
        // reconnecting and will therefore be restarted by the unit check.
        const bool served = cycle.unitState() != LOCTradeProcessUnit::UnitState_Idle
                            && (cycle.unitState() != LOCTradeProcessUnit::UnitState_Disconnected || cycle.reconnecting());
        if (served && same(unit->loginTexts().account()))
            return unit->loginTexts().tradeID();
    }
    return QString();
}

// Blocks, with events running, until none of the awaited units is connecting, logging in or
// disconnecting, or until startSettleLimitMs has passed. An id is struck off the first time its
// unit is seen in another state and is not looked at again. The lock is released before each wait,
// because handlers may need it.
void LOCTradeProcessManager::waitForStarts(QStringList awaited)
{
    QElapsedTimer elapsed;
    elapsed.start();
    forever {
        bool pending = false;
        {
            std::lock_guard<WatchedMutex> lock(unitsMutex);
            for (auto id = awaited.begin(); id != awaited.end();) {
                // An id without a unit is neither settled nor pending: it stays in the list but
                // does not prolong the wait, so an account deleted meanwhile cannot hold up the
                // others.
                bool settled = false;
                for (const auto &unit : units) {
                    if (unit->loginTexts().tradeID() != *id)
                        continue;
                    const int state = unit->lifecycle().unitState();
                    if (state == LOCTradeProcessUnit::UnitState_Connecting
                        || state == LOCTradeProcessUnit::UnitState_LoggingIn
                        || state == LOCTradeProcessUnit::UnitState_Disconnecting)
                        pending = true;
                    else
                        settled = true;
                }
                id = settled ? awaited.erase(id) : id + 1;
            }
        }
        if (!pending || elapsed.elapsed() > startSettleLimitMs)
            break;
        waitWithEvents(startSpacingMs);
    }
}

// Starts the accounts one after another with a pause between them, waits for the logins to settle
// and then reports. The failed list holds the accounts startAccount turned down; how a login ended
// afterwards is told by the unit's status, not by this outcome.
void LOCTradeProcessManager::startTrading(const QList<AccountModel> &accounts, LOCTradeCommandCallback callback)
{
    // The accounts yet to start are read again after every wait: the trader
    // may delete one meanwhile (removeAccount takes it off), and a deleted
    // account is never logged in.
    QList<AccountModel> toStart = accounts;
    // The manager keeps a pointer to this local list so that removeAccount can edit it during the
    // waits. It must be taken out again before the function returns, or the pointer would dangle.
    pendingStarts.append(&toStart);
    // Only the accounts really tried are reported. If three were asked for, one was deleted during
    // a wait and one of the other two fails, the callback gets two accounts with one failure,
    // which is outcome 1.
    QList<AccountModel> started;
    QStringList awaited;
    QList<AccountModel> failed;
    while (!toStart.isEmpty()) {
        const AccountModel account = toStart.takeFirst();
        started.append(account);
        if (startAccount(account))
            awaited.append(QString::number(account.id));
        else
            failed.append(account);
        waitWithEvents(startSpacingMs);
    }
    pendingStarts.removeOne(&toStart);
    waitForStarts(awaited);
    reportOutcome<LOCTradeCommandStartUnit>(started, failed, callback);
}

// Stops the running units among the accounts. An account without a unit is passed over and does
// not count as failed; one still logging in is not touched and does. The stopped units stay on the
// list, where startAccount finds them again.
void LOCTradeProcessManager::stopTrading(const QList<AccountModel> &accounts, LOCTradeCommandCallback callback)
{
    LOG(INFO) << QString("\t开始");
    QList<AccountModel> failed;
    for (const AccountModel &account : accounts) {
        std::shared_ptr<LOCTradeProcessUnit> unit = findUnit(QString::number(account.id));
        if (!unit)
            continue;
        const int state = unit->lifecycle().unitState();
        if (state == LOCTradeProcessUnit::UnitState_Connecting || state == LOCTradeProcessUnit::UnitState_LoggingIn) {
            failed.append(account);
            continue;
        }
        // An account the trader stopped is not brought back by the unit
        // check: neither its unit that lost the broker nor (below) a pause
        // or a failed restart.
        unit->forgetLoginHistory();
        if (state != LOCTradeProcessUnit::UnitState_Running)
            continue;
        LOG(INFO) << QString("实际停止账户:%1，unit status;%2").arg(account.id).arg(state);
        stopUnit(*unit);
        bool stopped = false;
        // Gives the unit up to stopPolls waits of stopPollMs each to come to rest and stops
        // looking as soon as it has. The state is read only after a wait, so even a unit that
        // rests at once costs one.
        for (int poll = 0; poll < stopPolls && !stopped; ++poll) {
            waitWithEvents(stopPollMs);
            stopped = LOCTradeProcessUnit::atRest(unit->lifecycle().unitState());
        }
        if (!stopped)
            failed.append(account);
    }
    // Runs over all the accounts asked for, including those without a unit and those that failed
    // above, since a paused account or a failed restart may have no unit to find.
    for (const AccountModel &account : accounts)
        forgetComingBack(QString::number(account.id));
    publishComingBack();
    reportOutcome<LOCTradeCommandStopUnit>(accounts, failed, callback);
}

// Returns true when the list is empty at the end; a unit that an event handler added during the
// stops makes it false.
bool LOCTradeProcessManager::stopAllUnits()
{
    // The program closes: no account comes back, and a unit check still
    // waiting for its resumed logins starts none more.
    pausedAccounts.clear();
    failedRestarts.clear();
    publishComingBack();
    // The stop steps run outside the list lock: an adapter's disconnect
    // processes events, and an event handler may look a unit up.
    const QList<std::shared_ptr<LOCTradeProcessUnit>> all = unitsSnapshot();
    for (int i = all.size() - 1; i >= 0; --i) {
        const std::shared_ptr<LOCTradeProcessUnit> &unit = all.at(i);
        stopUnit(*unit);
        // The program closes: a login in progress ends too (the unit's
        // thread ends its login wait and releases the adapter, which stops
        // the login), and its account goes with the others.
        const int state = unit->lifecycle().unitState();
        // stopUnit returns early for these two states, so the reset and the status report it
        // skipped are done here.
        if (state == LOCTradeProcessUnit::UnitState_Connecting || state == LOCTradeProcessUnit::UnitState_LoggingIn) {
            unit->resetUnit(true);
            unit->notifyUnitStatus(unit->lifecycle().unitState());
        }
        removeUnit(unit);
    }
    return unitsSnapshot().isEmpty();
}

// Forgets an account that is being deleted. It refuses with false, changing nothing, while the
// account's unit is not at rest; an unknown id is fine and gives true.
bool LOCTradeProcessManager::removeAccount(const QString &tradeID)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = findUnit(tradeID);
    if (unit && !LOCTradeProcessUnit::atRest(unit->lifecycle().unitState()))
        return false;
    for (QList<AccountModel> *pending : qAsConst(pendingStarts)) {
        // Walks backwards so that removeAt does not shift entries still to be looked at.
        for (int i = pending->size() - 1; i >= 0; --i) {
            if (QString::number(pending->at(i).id) != tradeID)
                continue;
            LOG(INFO) << QString("账户%1在启动前已删除，不再启动").arg(pending->at(i).accountName);
            pending->removeAt(i);
        }
    }
    forgetComingBack(tradeID);
    // Takes the resting unit off the list in the same locked step that publishes the shorter set.
    // With no unit the argument is null and only the set changes.
    publishComingBack(unit);
    return true;
}

// Gate for the requests below. Null means the callback has already been given the refusal as a
// Command of the matching kind, so the caller must not answer it again. The state is checked once
// only: the returned unit stays alive but may leave Running before the request reaches it.
template <class Command>
std::shared_ptr<LOCTradeProcessUnit> LOCTradeProcessManager::runningUnitOr(const QString &tradeID,
                                                                           const LOCTradeCommandCallback &callback)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = findUnit(tradeID);
    if (!unit) {
        LOG(ERROR) << QString("未能找到对应的tradeID：") + tradeID;
        LOCCallbackWrapper::refuse<Command>(LOCTradeCommandResult_NoUnit, callback);
        return nullptr;
    }
    const int state = unit->lifecycle().unitState();
    if (state != LOCTradeProcessUnit::UnitState_Running) {
        LOG(ERROR) << QString("process unit的当前状态错误:%1   tradeID：%2").arg(state).arg(tradeID);
        LOCCallbackWrapper::refuse<Command>(LOCTradeCommandResult_UnitNotRunning, callback);
        return nullptr;
    }
    return unit;
}

// Returns the key under which the order can be found later, or an empty string when it was not
// sent; the reason then goes to the callback.
QString LOCTradeProcessManager::reqOrderInsert(const QString &tradeID, const QString &instrumentID,
                                               LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                               double price, int volume, int orderRef,
                                               LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge,
                                               LOCTradeCommandCallback callback)
{
    // Cuts everything from the first dot: "rb2410.SHFE" has its dot at 6 and is sent as "rb2410".
    // An id without a dot goes unchanged.
    const int dot = instrumentID.indexOf('.');
    const QString sent = dot < 0 ? instrumentID : instrumentID.left(dot);
    auto unit = runningUnitOr<LOCTradeCommandReqOrderInsert>(tradeID, callback);
    if (!unit)
        return QString();
    // Taken before the request goes: a unit serves one login, so the order
    // leaves in this session or not at all.
    const QString key = unit->orderKeyOf(orderRef);
    if (!unit->reqOrderInsert(sent, direction, offset, price, volume, orderRef, priceType, hedge, std::move(callback)))
        return QString();
    return key;
}

void LOCTradeProcessManager::reqOrderAction(const QString &tradeID, const QString &orderKey,
                                            LOCTradeCommandCallback callback)
{
    // runningUnitOr only borrows the callback, so it is still whole when it is moved into the
    // unit. The requests below follow the same pattern.
    if (auto unit = runningUnitOr<LOCTradeCommandReqOrderAction>(tradeID, callback))
        unit->reqOrderAction(orderKey, std::move(callback));
}

void LOCTradeProcessManager::settlementInfoConfirm(const QString &tradeID, LOCTradeCommandCallback callback)
{
    if (auto unit = runningUnitOr<LOCTradeCommandReqSettlementInfoConfirm>(tradeID, callback))
        unit->reqSettlementInfoConfirm(std::move(callback));
}

void LOCTradeProcessManager::reqQryDayOrMonthSettlementInfo(const QString &tradeID, const QString &date,
                                                            LOCTradeCommandCallback callback)
{
    if (auto unit = runningUnitOr<LOCTradeCommandReqQryDayOrMonthSettlementInfo>(tradeID, callback))
        unit->reqQryDayOrMonthSettlementInfo(date, std::move(callback));
}

void LOCTradeProcessManager::reqQryInstrumentMarginRate(const QString &tradeID, const QString &instrumentID,
                                                        LOCTradeHedgeType hedge, LOCTradeCommandCallback callback)
{
    if (auto unit = runningUnitOr<LOCTradeCommandReqQryInstrumentMarginRate>(tradeID, callback))
        unit->reqQryInstrumentMarginRate(instrumentID, hedge, std::move(callback));
}

void LOCTradeProcessManager::reqQryInstrumentCommissionRate(const QString &tradeID, const QString &instrumentID,
                                                            LOCTradeCommandCallback callback)
{
    if (auto unit = runningUnitOr<LOCTradeCommandReqQryInstrumentCommissionRate>(tradeID, callback))
        unit->reqQryInstrumentCommissionRate(instrumentID, std::move(callback));
}

// While signalsEnabled is false a notification is dropped, not kept for later. The other notify
// methods below behave the same.
void LOCTradeProcessManager::notifyTraderStatusChanged(QString tradeID, TraderStatus status)
{
    if (signalsEnabled)
        emit signalLOCTraderStatusChanged(tradeID, status);
}

void LOCTradeProcessManager::notifyTraderAccountChanged(QString tradeID, LOCTradingAccountModel account, bool init)
{
    if (signalsEnabled)
        emit signalLOCTraderAccountChanged(tradeID, account, init);
}

void LOCTradeProcessManager::notifySettlementInfoConfirmInit(QString tradeID, LOCSettlementInfoConfirm confirm,
                                                             bool required)
{
    if (signalsEnabled)
        emit signalLOCTraderSettlementInfoConfirmInit(tradeID, confirm, required);
}

void LOCTradeProcessManager::notifyTraderOrderUpdate(QString tradeID, LOCOrderModel order,
                                                     OrderModelChangeType changeType)
{
    if (signalsEnabled)
        emit signalLOCTraderOrderUpdate(tradeID, order, changeType);
}

void LOCTradeProcessManager::notifyTraderOrderError(QString tradeID, LOCRtnErrOrderType errType, int errorId,
                                                    QString errorMsg, LOCOrderModel order)
{
    if (signalsEnabled)
        emit signalLOCTraderOrderError(tradeID, errType, errorId, errorMsg, order);
}

void LOCTradeProcessManager::notifyLoginErrorId(QString tradeID, int errorId)
{
    if (signalsEnabled)
        emit signalLOCLoginErrorId(tradeID, errorId);
}

// Takes a time of day as the number hhmmss, as serverTimeNow builds it, with both ends of a window
// included. 08:00:05 is 80005 and falls in the morning window of 07:59:30 to 08:30:00; 83001 is
// already outside. The night window runs from 19:59:30 to 20:20:00.
LOCTradeProcessManager::MaintenanceWindow LOCTradeProcessManager::maintenanceWindowOf(int hhmmss)
{
    if (hhmmss >= 75930 && hhmmss <= 83000)
        return MaintenanceWindow_Morning;
    if (hhmmss >= 195930 && hhmmss <= 202000)
        return MaintenanceWindow_Night;
    return MaintenanceWindow_None;
}

void LOCTradeProcessManager::slotQuoteServerStatus(QuoteServerStatusModel status)
{
    // A new trading day of the market prompts every account to ask its
    // broker: one without orders hears of a change of the broker's day from
    // nothing else.
    const int marketDay = AccountLedger::dayNumber(status.tradingDay);
    // The day only moves forward here: a repeated status or one with an earlier day prompts
    // nobody, so the units are told once per new day.
    if (marketDay > latestMarketDay.load()) {
        latestMarketDay = marketDay;
        QList<std::shared_ptr<LOCTradeProcessUnit>> all;
        {
            std::lock_guard<WatchedMutex> lock(unitsMutex);
            all = units;
        }
        for (const auto &unit : all)
            unit->receiver().marketDayMoved(status.tradingDay);
    }
    // Kept even when its time turns out invalid below, because the unit check needs its year and
    // period.
    lastQuoteServerStatus = status;
    const QTime serverTime(status.hour, status.minute, status.second);
    if (!serverTime.isValid()) {
        LOG(WARNING) << QString("行情服务器时间无效:%1:%2:%3，按本地时间检测")
                            .arg(status.hour).arg(status.minute).arg(status.second);
        serverOffsetMs = 0;
        return;
    }
    // Server time minus local time within the day. Server 09:00:05 against local 09:00:02 gives
    // 3000. Across midnight the value gets large but stays right: server 00:00:01 against local
    // 23:59:59 gives -86398000, and addMSecs in serverTimeNow wraps that back to 00:00:01.
    serverOffsetMs = serverTime.msecsSinceStartOfDay() - wallClock().time().msecsSinceStartOfDay();
}

// The local clock shifted by the last known offset, as a number: 09:05:07 becomes 90507.
int LOCTradeProcessManager::serverTimeNow()
{
    const QTime now = wallClock().time().addMSecs(serverOffsetMs);
    return now.hour() * 10000 + now.minute() * 100 + now.second();
}

void LOCTradeProcessManager::clearUnitTimerEvent()
{
    // A resume processes events while it waits for logins; a timeout in there
    // waits for the next one.
    if (unitCheckRunning)
        return;
    // Without a market status there is neither a period nor a server clock to choose a check by,
    // so this tick does nothing.
    if (lastQuoteServerStatus.year == 0) {
        LOG(INFO) << QString("行情服务器未能正常连接，退出重连检测");
        return;
    }
    unitCheckRunning = true;
    // With outerMarketEnabled set, the trading check runs whatever the period is, so the
    // maintenance pause and resume in checkOutsideTrading do not take place.
    if (lastQuoteServerStatus.period > 0 || MarketManager::instance()->outerMarketEnabled)
        checkDuringTrading();
    else
        checkOutsideTrading();
    unitCheckRunning = false;
}

// Drops the units that lost their broker, even those marked as reconnecting, then handles the
// maintenance windows. The first tick inside a window pauses the logins and the first tick here
// after it resumes them.
void LOCTradeProcessManager::checkOutsideTrading()
{
    LOG(INFO) << QString("当前为非交易时间段，开始实行断线重连检测");
    // Freed after the list lock is released.
    QList<std::shared_ptr<LOCTradeProcessUnit>> dropped;
    {
        std::lock_guard<WatchedMutex> lock(unitsMutex);
        for (int i = units.size() - 1; i >= 0; --i) {
            if (units.at(i)->lifecycle().unitState() != LOCTradeProcessUnit::UnitState_Disconnected)
                continue;
            LOG(ERROR) << QString("非运行期间Trader发生了断线，实施关闭删除:%1").arg(units.at(i)->accountName());
            dropped.append(units.takeAt(i));
        }
    }
    dropped.clear();

    // maintenancePaused lets only the first tick in a window pause. A second pauseForMaintenance
    // would clear pausedAccounts and find the stopped units no longer running, and the accounts to
    // resume would be lost.
    switch (maintenanceWindowOf(serverTimeNow())) {
    case MaintenanceWindow_Morning:
        if (maintenancePaused == 0) {
            LOG(INFO) << QString("进入早盘的资管服务器中断期间");
            pauseForMaintenance();
        }
        return;
    case MaintenanceWindow_Night:
        if (maintenancePaused == 0) {
            LOG(INFO) << QString("进入夜盘的资管服务器中断期间");
            pauseForMaintenance();
        }
        return;
    case MaintenanceWindow_None:
        break;
    }
    if (maintenancePaused == 0)
        return;
    LOG(INFO) << QString("从资管服务器中断期间复原");
    maintenancePaused = 0;
    if (!pausedAccounts.isEmpty())
        resumePausedAccounts();
}

void LOCTradeProcessManager::resumePausedAccounts()
{
    QStringList names;
    for (const AccountModel &account : qAsConst(pausedAccounts))
        names.append(account.accountName);
    LOG(INFO) << QString("开始恢复账号:%1").arg(names.join(","));
    // The list is read again after every wait: the trader may stop or
    // delete an account meanwhile, and the program may close.
    QStringList awaited;
    while (!pausedAccounts.isEmpty()) {
        const AccountModel account = pausedAccounts.first();
        // The account stays first in pausedAccounts while it starts, so comesBack holds for it
        // until startAccount has dealt with its unit. It is taken off afterwards whether or not
        // the start succeeded.
        if (startAccount(account))
            awaited.append(QString::number(account.id));
        pausedAccounts.removeFirst();
        publishComingBack();
        waitWithEvents(startSpacingMs);
    }
    waitForStarts(awaited);
}

// Stops the running units of one adapter type and remembers their accounts. Units of other types,
// and those not running, are left as they are and are not resumed later.
void LOCTradeProcessManager::pauseForMaintenance()
{
    maintenancePaused = 1;
    pausedAccounts.clear();
    publishComingBack();
    for (const auto &unit : unitsSnapshot()) {
        if (unit->lifecycle().unitState() != LOCTradeProcessUnit::UnitState_Running || unit->lifecycle().ctpObjectType() != LOCCTPObjectType_Kiv)
            continue;
        LOG(INFO) << QString("开始中断账号%1的登录").arg(unit->accountName());
        // Recorded and published before the stop, so a reader that sees the unit go down already
        // finds the account marked as coming back.
        pausedAccounts.append(unit->loginTexts().account());
        publishComingBack();
        stopUnit(*unit);
    }
}

// Makes and lists a unit without looking for an existing one, unlike startAccount. The caller must
// see to it that the account has none: checkDuringTrading goes through remakeUnit, which unlists
// the old one, and retryFailedRestarts asks findUnit first.
bool LOCTradeProcessManager::restartAccount(const AccountModel &account, bool wasReconnecting)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = createAndStartUnit(account, wasReconnecting);
    if (!unit) {
        LOG(ERROR) << QString("重新启动账号%1时失败").arg(account.accountName);
        return false;
    }
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    units.append(unit);
    return true;
}

void LOCTradeProcessManager::checkDuringTrading()
{
    LOG(INFO) << QString("当前为交易时间段，开始实行断线重连检测");
    // Runs before the loop, so a restart that fails in this pass is tried again at the next check
    // and not twice in the same one.
    retryFailedRestarts();
    // The list lock is held only to take and change the list: a start
    // processes events, and an event handler may look a unit up.
    const QList<std::shared_ptr<LOCTradeProcessUnit>> all = unitsSnapshot();
    for (int i = all.size() - 1; i >= 0; --i) {
        const std::shared_ptr<LOCTradeProcessUnit> &unit = all.at(i);
        // Only units that lost the broker and still carry their login history are restarted;
        // stopTrading clears that history, which keeps an account stopped by the user down.
        if (unit->lifecycle().unitState() != LOCTradeProcessUnit::UnitState_Disconnected || !unit->lifecycle().reconnecting())
            continue;
        LOG(ERROR) << QString("运行期间账号%1发生了断线，需要重启").arg(unit->accountName());
        const AccountModel account = unit->loginTexts().account();
        const bool wasReconnecting = unit->lifecycle().reconnecting();
        // Its cycle has ended before the new one starts: what its book knew
        // of the day's orders is the account's ledger's by the new login.
        stopUnit(*unit);
        const bool restarted = remakeUnit(unit, [&] {
            if (restartAccount(account, wasReconnecting))
                return true;
            // Recorded inside make, while the remaking mark still stands, so the account goes from
            // one reason for coming back to the other without a gap.
            failedRestarts.append({account, wasReconnecting});
            return false;
        });
        // Sent after remakeUnit has published, so a handler that asks comesBack gets the account's
        // new standing.
        if (!restarted)
            emit signalLOCTraderRestartFailed(QString::number(account.id), account.accountName);
    }
}

// Tries each recorded account once. The list is emptied first and refilled with those that fail
// again, each with its original reconnecting flag, so they stay due for the next check.
void LOCTradeProcessManager::retryFailedRestarts()
{
    const QList<QPair<AccountModel, bool>> pending = failedRestarts;
    failedRestarts.clear();
    for (const auto &entry : pending) {
        // Started again by the user meanwhile.
        if (findUnit(QString::number(entry.first.id)))
            continue;
        if (!restartAccount(entry.first, entry.second))
            failedRestarts.append(entry);
    }
    publishComingBack();
}

// Changes the private lists only. The caller must publish afterwards, or comesBack keeps answering
// from the old set.
void LOCTradeProcessManager::forgetComingBack(const QString &tradeID)
{
    for (int i = pausedAccounts.size() - 1; i >= 0; --i) {
        if (QString::number(pausedAccounts.at(i).id) == tradeID)
            pausedAccounts.removeAt(i);
    }
    for (int i = failedRestarts.size() - 1; i >= 0; --i) {
        if (QString::number(failedRestarts.at(i).first.id) == tradeID)
            failedRestarts.removeAt(i);
    }
}

// Builds the set anew from its three sources: 3 being remade, 5 paused and 8 with a failed restart
// give "3", "5" and "8". The swap and the removal of the leaving unit share one lock, so comesBack
// and loggedOut cannot see one without the other.
void LOCTradeProcessManager::publishComingBack(const std::shared_ptr<LOCTradeProcessUnit> &leaving)
{
    QSet<QString> ids = remaking;
    for (const AccountModel &account : qAsConst(pausedAccounts))
        ids.insert(QString::number(account.id));
    for (const auto &entry : qAsConst(failedRestarts))
        ids.insert(QString::number(entry.first.id));
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    comingBack = std::move(ids);
    if (leaving)
        units.removeAll(leaving);
}

bool LOCTradeProcessManager::comesBack(const QString &tradeID) const
{
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    return comingBack.contains(tradeID);
}

// True when the account has no unit, or a disconnected one that is not reconnecting, and nothing
// is due to bring it back. The set and the list are read under one lock, matching
// publishComingBack; two separate locks could catch an account between its old unit and its mark.
bool LOCTradeProcessManager::loggedOut(const QString &tradeID) const
{
    std::lock_guard<WatchedMutex> lock(unitsMutex);
    if (comingBack.contains(tradeID))
        return false;
    for (const auto &unit : units) {
        if (unit->loginTexts().tradeID() == tradeID)
            return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected
                   && !unit->lifecycle().reconnecting();
    }
    return true;
}
