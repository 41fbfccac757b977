// The command queue, the main loop and the requests of LOCTradeProcessUnit.
#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCCTPObjectBase.h"
#include "localctp/localunit/LOCLogLevels.h"
#include "localctp/localunit/LOCTradeCommandReqOrderAction.h"
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"
#include "localctp/localunit/LOCTradeCommandReqQryDayOrMonthSettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandReqQryOrder.h"
#include "localctp/localunit/LOCTradeCommandReqQryTradingAccount.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "manager/market/MarketManager.h"
#include "model/LOCTradeOrderStatusType.h"

#include <easylogging++.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// popCommand waits at most this long (less while a held request or a query
// is due), so the loop sees an outside exit request within it.
constexpr std::chrono::milliseconds kPopWait(1000);

// The order stamp, the query lane and the day keeper are all handed times from this one clock, in
// microseconds, so their due times can be compared with each other in commandWait. The spacing
// intervals are in milliseconds, and spacingDueUs is the place where the two units meet.
qint64 steadyNowUs()
{
    return LOCQuerySchedule::nowUs();
}

// Whether a request spaced intervalMs after the one stamped at lastUs may go now.
bool spacingPassed(qint64 lastUs, int intervalMs)
{
    // Zero or a negative stamp means that no request has gone yet, so the first one is free to go.
    // mainLoop sets -1 for this reason.
    return lastUs <= 0 || steadyNowUs() >= LOCQuerySchedule::spacingDueUs(lastUs, intervalMs);
}

// The requests that wait for the order spacing rather than the query lane.
bool isOrderLaneRequest(int type)
{
    // A confirmation shares the stamp lastOrderRequestUs with orders and cancels, so it also
    // delays the order that follows it.
    return type == LOCTradeCommandType_ReqOrderInsert || type == LOCTradeCommandType_ReqOrderAction
           || type == LOCTradeCommandType_ReqSettlementInfoConfirm;
}

bool isQueryRequest(int type)
{
    // ReqQryOrder is absent because ownQueryOf makes it after the lane has already picked the
    // entry, and it goes straight to executeRequest without passing routeCommand.
    return type == LOCTradeCommandType_ReqQryTradingAccount || type == LOCTradeCommandType_ReqQryInstrumentMarginRate
           || type == LOCTradeCommandType_ReqQryInvestorPosition
           || type == LOCTradeCommandType_ReqQryInstrumentCommissionRate
           || type == LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo;
}

// The broker's instrument of a request (an overseas id carries its exchange
// after the first "."); null for a request without one.
QString *instrumentOf(LOCTradeCommandBase *command)
{
    // Each cast relies on commandType naming the real class of the command. The pointer leads into
    // the command itself, so executeRequest can rewrite the id in place, and it is good only while
    // the command lives.
    switch (command->commandType) {
    case LOCTradeCommandType_ReqOrderInsert:
        return &static_cast<LOCTradeCommandReqOrderInsert *>(command)->instrumentId;
    case LOCTradeCommandType_ReqOrderAction:
        return &static_cast<LOCTradeCommandReqOrderAction *>(command)->instrumentId;
    case LOCTradeCommandType_ReqQryInstrumentMarginRate:
        return &static_cast<LOCTradeCommandReqQryInstrumentMarginRate *>(command)->instrumentId;
    case LOCTradeCommandType_ReqQryInvestorPosition:
        return &static_cast<LOCTradeCommandReqQryInvestorPosition *>(command)->instrumentId;
    case LOCTradeCommandType_ReqQryInstrumentCommissionRate:
        return &static_cast<LOCTradeCommandReqQryInstrumentCommissionRate *>(command)->instrumentId;
    default:
        return nullptr;
    }
}

// An overseas id carries its exchange after the first "."; the broker
// wants the part before it.
QString withoutExchange(const QString &instrumentId)
{
    // "AB.XY" gives "AB", "A.B.C" gives "A", and an id without a dot comes back as it is. A second
    // pass changes nothing, since the part kept holds no dot.
    const int dot = instrumentId.indexOf('.');
    return dot < 0 ? instrumentId : instrumentId.left(dot);
}

// Returning false lets a request method refuse and return in one statement. No command has been
// made at this point, so there is nothing to free.
template <class Command>
bool refuse(int result, const LOCTradeCommandCallback &callback)
{
    LOCCallbackWrapper::refuse<Command>(result, callback);
    return false;
}

// A request is taken only while the unit runs; otherwise it is refused at
// once with -1.
template <class Command>
bool acceptedInState(int state, const char *stateText, const LOCTradeCommandCallback &callback)
{
    // The state is a value read at the moment of the call, and the loop may end right after it.
    // That is why queueRequest still has to deal with a queue that takes nothing more.
    if (state == LOCTradeProcessUnit::UnitState_Running)
        return true;
    LOG(ERROR) << QString(stateText).arg(state);
    return refuse<Command>(LOCTradeCommandResult_UnitNotRunning, callback);
}

} // namespace

// Takes the command over in either case. Once the queue has it, the unit's thread may already have
// run and freed it, and on a refusal completeCommand has ended it here, so the caller must not
// touch the command after this returns.
bool LOCTradeProcessUnit::pushCommand(LOCTradeCommandBase *command, bool front)
{
    if (commandQueue.push(command, front))
        return true;
    completeCommand(command, LOCTradeCommandResult_UnitNotRunning);
    return false;
}

// True means the command was run at once or entered the queue, not that the broker got it: a send
// that fails inside executedAtOnce still gives true, and the requester learns of it from the
// result in its callback. The caller's stateText is reused so that the log names the request that
// was turned away.
bool LOCTradeProcessUnit::queueRequest(LOCTradeCommandBase *command, const char *stateText)
{
    if (executedAtOnce(command))
        return true;
    // Accepted as the unit ran, but its loop has ended since.
    if (pushCommand(command, false))
        return true;
    LOG(ERROR) << QString(stateText).arg(unitState.load());
    return false;
}

// Sends an order or a cancel on the calling thread, which saves the way through the queue. It
// works only when the unit's turn can be borrowed from the queue, because heldOrders and
// lastOrderRequestUs belong to whoever holds that turn. A confirmation shares the order spacing
// but is not sent this way.
bool LOCTradeProcessUnit::executedAtOnce(LOCTradeCommandBase *command)
{
    const int type = command->commandType;
    if (type != LOCTradeCommandType_ReqOrderInsert && type != LOCTradeCommandType_ReqOrderAction)
        return false;
    // The loan lasts until the method returns, so the spacing check, the send and the new stamp
    // happen within one turn. Without it two callers could both find the spacing passed and send
    // together.
    const LOCTradeCommandQueue::Loan turn(commandQueue);
    if (!turn)
        return false;
    // Behind a held order it waits its turn in the lane.
    const bool spaced = heldOrders.empty() && spacingPassed(lastOrderRequestUs, getOrderInsertInterval());
    if (spaced) {
        // Completed as from the unit's thread: after this call has returned.
        if (command->callbackWrapper)
            command->callbackWrapper->postsAlways = true;
        // This consumes the command, so the result is taken from the local and not from the
        // command. When the spacing has not passed, the command is left untouched and queueRequest
        // pushes it.
        executeRequest(command);
    }
    return spaced;
}

bool LOCTradeProcessUnit::popCommand(LOCTradeCommandBase *&out)
{
    // The wait is worked out anew for each pop, as the last command may have added a held order or
    // a query. A false return means only that no command came in time; mainLoop then goes round
    // and sends what has fallen due.
    return commandQueue.pop(out, commandWait());
}

QList<LOCTradeCommandBase *> LOCTradeProcessUnit::pendingCommands() const
{
    // Covers what still lies in the queue. Requests already moved to heldOrders or queryLane, or
    // waiting in a pending slot for their answer, are not among these.
    return commandQueue.snapshot();
}

// Unlike orders and cancels this is not held back by settlementConfirmRequired: refusing it then
// would block the very request that the account is waiting for. It goes through the queue to
// heldOrders, and its callback waits for the broker's answer.
bool LOCTradeProcessUnit::reqSettlementInfoConfirm(LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法确认核算单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqSettlementInfoConfirm>(unitState, stateText, callback))
        return false;
    auto *command = new LOCTradeCommandReqSettlementInfoConfirm;
    // The callback is moved away here, so this has to come after acceptedInState, which needs it
    // to report a refusal.
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

// The id may still carry its exchange, since executeRequest strips it just before the send. The
// command travels from the queue to the query lane, which picks the moment, and then rests in
// m_currentProcessQueryCommand until its answer comes or a later query replaces it.
bool LOCTradeProcessUnit::reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge,
                                                     LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法下单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqQryInstrumentMarginRate>(unitState, stateText, callback))
        return false;
    auto *command = new LOCTradeCommandReqQryInstrumentMarginRate;
    command->instrumentId = instrumentId;
    command->hedge = hedge;
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

bool LOCTradeProcessUnit::reqQryInstrumentCommissionRate(const QString &instrumentId,
                                                         LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法下单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqQryInstrumentCommissionRate>(unitState, stateText, callback))
        return false;
    auto *command = new LOCTradeCommandReqQryInstrumentCommissionRate;
    command->instrumentId = instrumentId;
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

// An empty tradingDay asks for the latest statement, a filled one for the statement of that
// period. The callback tells that the query was handed over, so a requester must not read it as
// the arrival of the statement.
bool LOCTradeProcessUnit::reqQryDayOrMonthSettlementInfo(const QString &tradingDay,
                                                         LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法确认结算单信息，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqQryDayOrMonthSettlementInfo>(unitState, stateText, callback))
        return false;
    auto *command = new LOCTradeCommandReqQryDayOrMonthSettlementInfo;
    command->tradingDay = tradingDay;
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

// Refuses before a command exists when the unit is not running or the statement awaits
// confirmation. Price, volume and reference are passed on as given, without a check here. The
// caller chooses orderRef, and orderKeyOf gives the key that belongs to the same number.
bool LOCTradeProcessUnit::reqOrderInsert(const QString &instrumentId, LOCTradeDirectionType direction,
                                         LOCTradeOffsetType offset, double price, int volume,
                                         int orderRef, LOCTradeOrderPriceType priceType,
                                         LOCTradeHedgeType hedge, LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法下单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqOrderInsert>(unitState, stateText, callback))
        return false;
    if (settlementConfirmRequired) {
        // The lock covers just the copy of userId, so neither the log nor the refusal runs while
        // loginDataMutex is held.
        std::unique_lock<std::mutex> lock(loginDataMutex);
        const QString user = userId;
        lock.unlock();
        LOG(ERROR) << QString("无法下单，当前unit尚需要手动确认核算单。账户为:%1").arg(user);
        return refuse<LOCTradeCommandReqOrderInsert>(LOCTradeCommandResult_SettlementUnconfirmed, callback);
    }
    auto *command = new LOCTradeCommandReqOrderInsert;
    command->instrumentId = instrumentId;
    command->direction = direction;
    command->offset = offset;
    command->price = price;
    command->volume = volume;
    command->orderRef = orderRef;
    command->priceType = priceType;
    command->hedge = hedge;
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

// Builds the key from the same padded text that processReqOrderInsert sends as the reference. The
// two must go on sharing referenceOf, or a key computed here would no longer fit the order that
// was sent.
QString LOCTradeProcessUnit::orderKeyOf(int orderRef) const
{
    return orderKeyPrefix + referenceOf(orderRef);
}

QString LOCTradeProcessUnit::referenceOf(int orderRef)
{
    // Pads with zeros to twelve characters: 42 becomes "000000000042". The largest 32-bit int has
    // ten digits, so the width stays fixed, and references that are not negative sort as text in
    // the order of their numbers.
    return QString::asprintf("%012d", orderRef);
}

// The caller knows only the key, so the instrument is looked up in the book. A key the book does
// not hold is no reason to refuse: the cancel goes on with an empty instrumentId, and the adapter
// is given the key as it came.
bool LOCTradeProcessUnit::reqOrderAction(const QString &orderKey, LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法撤单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqOrderAction>(unitState, stateText, callback))
        return false;
    if (settlementConfirmRequired) {
        std::unique_lock<std::mutex> lock(loginDataMutex);
        const QString user = userId;
        lock.unlock();
        LOG(ERROR) << QString("无法撤单，当前unit尚需要手动确认核算单。账户为:%1").arg(user);
        return refuse<LOCTradeCommandReqOrderAction>(LOCTradeCommandResult_SettlementUnconfirmed, callback);
    }
    auto *command = new LOCTradeCommandReqOrderAction;
    command->orderKey = orderKey;
    {
        // The inner scope ends this reading of the book before queueRequest, which may carry out
        // the whole send on this thread.
        const LOCAccountBook::Reading books(book);
        for (const LOCOrderModel &order : books->orders) {
            if (order.orderKey == orderKey) {
                command->instrumentId = order.instrumentId;
                break;
            }
        }
    }
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

// Runs on the unit's thread after a login. It first tells the login's results in a fixed order
// (day, account, positions, orders, known fills, statement, fresh fills), then alternates between
// sending what is due and taking one command from the queue. Requests are sorted into heldOrders
// or queryLane by routeCommand and sent from there by sendDueRequests, while answers are handled
// as they are popped.
void LOCTradeProcessUnit::mainLoop()
{
    // Drops a stamp left by an earlier run, so the first order after a login does not wait for the
    // spacing.
    lastOrderRequestUs = -1;
    // The day has to go out ahead of the lists below, because they are added to the record that
    // the new day has emptied.
    tellLoginDay();
    if (signalsAllowed()) {
        emit manager->signalLOCTraderLogined(tradeID, sessionId, frontId, maxOrderRef);
        manager->notifyTraderAccountChanged(tradeID, tradingAccountCopy(), true);
        emit manager->signalLOCTraderPositionInit(tradeID, positionsCopy());
        emit manager->signalLOCTraderExchangeRateInit(tradeID, exchangeRates);
        emit manager->signalLOCTraderOrderInit(tradeID, ordersCopy());
        emit manager->signalLOCTraderTradeInit(tradeID, takeKnownLoginFills());
        emit manager->signalLOCTraderSettlementInit(tradeID, settlementContent);
        manager->notifySettlementInfoConfirmInit(tradeID, settlementInfoConfirm, settlementConfirmRequired);
        emit manager->signalLOCTraderInvestorsInit(tradeID, investors);
    }
    // After the lists and the statement's state: an engine answering one
    // knows by then whether the account may order.
    tellFreshLoginFills();
    marketStatus = MarketManager::instance()->getStatus();
    if (marketStatus == 5) {
        updateQuoteRegist();
        forceRefreshPositionProfits();
    }
    // Funds answered in other currencies only (or of another day) did not
    // stop the login: they are asked again like any not taken.
    if (book.fundsCopy().tradingDay.isEmpty())
        figuresNotTaken(LOCStaleFigures::Funds);
    // The funds were answered before the login's lists: money may have moved
    // since, and the broker's day too (the lists after it may be of a new
    // day, or empty and tell none). The schedule holds the login's last
    // query: this first one keeps the spacing after it.
    queryLane.markFunds(steadyNowUs());

    // Due requests are sent before each wait, so a command routed in one round can leave at the
    // start of the next. Both flags are looked at once a round, and the bounded wait in popCommand
    // keeps the rounds coming even when nothing is queued.
    while (!exitRequested && !stopRequested) {
        sendDueRequests();
        LOCTradeCommandBase *command = nullptr;
        if (!popCommand(command))
            continue;
        LOG(DEBUG) << "开始处理命令，comandType为:" << command->commandType;
        // The state is set before the status is told, so a listener that reacts by sending a
        // request is already refused by acceptedInState. Commands queued behind this one are not
        // taken by this loop any more.
        if (command->commandType == LOCTradeCommandType_Exit) {
            delete command;
            exitRequested = true;
            unitState = UnitState_Disconnected;
            manager->notifyTraderStatusChanged(tradeID, TraderStatus_Disconnected);
            LOG(DEBUG) << QString("退出主消息循环");
            return;
        }
        routeCommand(command);
    }
}

// Only sorts a request and sends nothing itself, so the spacing rules are applied in one place,
// sendDueRequests. Orders join at the back and leave from the front, which keeps a cancel behind
// the insert that was requested before it. A false return from dispatchAnswer leaves the command
// with this method, which then frees it.
void LOCTradeProcessUnit::routeCommand(LOCTradeCommandBase *command)
{
    const int type = command->commandType;
    if (isOrderLaneRequest(type))
        heldOrders.push_back(command);
    else if (isQueryRequest(type))
        queryLane.addRequest(command, steadyNowUs());
    // Answers and returns have their own dispatch; anything else is skipped.
    else if (!dispatchAnswer(command))
        delete command;
}

// Orders go first and at most one query follows, so an order that is due does not wait for a query
// of the same round.
void LOCTradeProcessUnit::sendDueRequests()
{
    // The market's day is ahead of the account's: the broker is asked
    // again, at a growing pause, until its day follows.
    if (dayKeeper.askDue(steadyNowUs()))
        noteMoneyMoved();
    // Each request handed to the adapter renews the stamp, so the spacing is tested again before
    // the next one. A request that beginRequest turns away leaves no stamp, and the next held one
    // is then tried at once. The command leaves the deque before it is run, because executeRequest
    // consumes it.
    while (!heldOrders.empty() && spacingPassed(lastOrderRequestUs, getOrderInsertInterval())) {
        LOCTradeCommandBase *command = heldOrders.front();
        heldOrders.pop_front();
        executeRequest(command);
    }
    sendDueQuery();
}

// Makes the command for an entry that no requester stands behind. It gets no callback, and by that
// expireQuery and completeCommand tell the unit's own queries from a user's. The caller must pass
// the result to executeRequest, which takes it over.
LOCTradeCommandBase *LOCTradeProcessUnit::ownQueryOf(const LOCQueryLane::Entry &entry)
{
    switch (entry.kind) {
    case LOCQueryLane::Funds:
        return new LOCTradeCommandReqQryTradingAccount;
    case LOCQueryLane::Orders:
        return new LOCTradeCommandReqQryOrder;
    case LOCQueryLane::Statement:
        // No day: the latest statement, the one the new day awaits.
        return new LOCTradeCommandReqQryDayOrMonthSettlementInfo;
    default: {
        auto *query = new LOCTradeCommandReqQryInvestorPosition;
        query->instrumentId = entry.instrumentId;
        return query;
    }
    }
}

void LOCTradeProcessUnit::configureQuerySchedule()
{
    // The settings are copied before each look at the lane, so a changed interval counts from the
    // next query on without a new login.
    querySchedule->setKindSpacingMs(getQueryInterval());
    querySchedule->setAssumedFrontSpacingMs(queryGapMs);
    querySchedule->setAnswerTimeoutMs(queryAnswerTimeoutMs);
}

// Handles one query a round: gives up one that stayed unanswered, takes the next due entry, runs
// it, and reports the outcome to the lane. The lane needs both outcomes, since it times the answer
// of a sent query and decides what becomes of a refused one.
void LOCTradeProcessUnit::sendDueQuery()
{
    // Orders pass here at their own pace: the schedule is asked only when a
    // query waits or flies.
    if (queryLane.idle())
        return;
    configureQuerySchedule();
    expireQuery(steadyNowUs());
    LOCQueryLane::Entry entry;
    if (!queryLane.takeDue(steadyNowUs(), entry))
        return;
    LOCTradeCommandBase *command = entry.request ? entry.request : ownQueryOf(entry);
    if (!entry.request)
        LOG(DEBUG) << QString(entry.kind == LOCQueryLane::Funds ? "开始添加LOCTradeCommandReqQryTradingAccount命令"
                                                                : "开始添加LOCTradeCommandReqQryInvestorPosition命令");
    const int type = command->commandType;
    // The command may be gone (completed) once this returns.
    const LOCRequestOutcome outcome = executeRequest(command);
    // The lane is given the type and request id because the answer is matched by these. It may go
    // on waiting for an answer whose command is already gone: a statement query is completed as
    // soon as it is sent.
    if (outcome.sent())
        queryLane.sent(entry, type, outcome.requestId, steadyNowUs());
    else
        queryLane.refused(entry, outcome.apiCode, steadyNowUs());
}

// Called before the next query is taken, so that a lost answer does not hold up the lane for good.
// The lane judges the time; this method only clears the command that may still sit in the pending
// slot.
void LOCTradeProcessUnit::expireQuery(qint64 nowUs)
{
    LOCQueryLane::Entry lost;
    int type = 0;
    int requestId = 0;
    if (!queryLane.expire(nowUs, lost, type, requestId))
        return;
    LOG(ERROR) << QString("查询未获应答，不再等待:%1，请求编号:%2").arg(type).arg(requestId);
    // A query of the unit's own waits in the lane again; the user's stays in
    // its slot, where a late answer still finds it.
    LOCTradeCommandBase *pending = m_currentProcessQueryCommand;
    // Type and request id must both fit, as the slot may hold a later query by now: if request 7
    // is lost while the slot holds 9, the slot stays as it is. Emptying the slot before completing
    // keeps it from pointing at a freed command. With no callback attached, the Success result
    // reaches nobody and the call just frees the command.
    if (pending && !pending->callbackWrapper && pending->commandType == type && pending->requestId == requestId) {
        m_currentProcessQueryCommand = nullptr;
        completeCommand(pending, LOCTradeCommandResult_Success);
    }
}

void LOCTradeProcessUnit::queryAnswered(int requestType, int requestId, bool error)
{
    // The order of the two conditions matters: answered must run for good answers too, as it is
    // how the lane learns that its query is over. With error tested first, a successful query
    // would stay open until it expired.
    if (queryLane.answered(requestType, requestId, error) && error)
        LOG(INFO) << QString("查询应答错误，稍后重新查询:%1").arg(requestType);
}

// The single way out to the adapter, for requests sent at once, held orders and queries alike,
// which is why the exchange is stripped here. It consumes the command: the operation completes it
// or puts it in a pending slot, and a type without an operation is freed at the end. The caller
// may use only the returned outcome afterwards.
LOCRequestOutcome LOCTradeProcessUnit::executeRequest(LOCTradeCommandBase *command)
{
    if (QString *instrumentId = instrumentOf(command))
        *instrumentId = withoutExchange(*instrumentId);

    using Operation = LOCRequestOutcome (LOCTradeProcessUnit::*)(LOCTradeCommandBase *);
    struct Entry
    {
        int type;
        Operation operation;
        const char *failureText;
    };
    // A new request type needs a row here besides its place in isOrderLaneRequest or
    // isQueryRequest. The failure text comes from the row and not from the command, which may be
    // freed by the time it is logged.
    static const Entry table[] = {
        {LOCTradeCommandType_ReqOrderInsert, &LOCTradeProcessUnit::processReqOrderInsert,
         "LOCTradeCommandReqOrderInsert处理失败"},
        {LOCTradeCommandType_ReqOrderAction, &LOCTradeProcessUnit::processReqOrderAction,
         "LOCTradeCommandReqOrderAction处理失败"},
        {LOCTradeCommandType_ReqSettlementInfoConfirm, &LOCTradeProcessUnit::processReqSettlementInfoConfirm,
         "LOCTradeCommandReqSettlementInfoConfirm处理失败"},
        {LOCTradeCommandType_ReqQryTradingAccount, &LOCTradeProcessUnit::processReqQryTradingAccount,
         "LOCTradeCommandReqQryTradingAccount处理失败"},
        {LOCTradeCommandType_ReqQryInstrumentMarginRate, &LOCTradeProcessUnit::processReqQryInstrumentMarginRate,
         "LOCTradeCommandReqQryInstrumentMarginRate处理失败"},
        {LOCTradeCommandType_ReqQryInvestorPosition, &LOCTradeProcessUnit::processReqQryInvestorPosition,
         "LOCTradeCommandReqQryInvestorPosition处理失败"},
        {LOCTradeCommandType_ReqQryInstrumentCommissionRate,
         &LOCTradeProcessUnit::processReqQryInstrumentCommissionRate,
         "LOCTradeCommandReqQryInstrumentCommissionRate处理失败"},
        {LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo,
         &LOCTradeProcessUnit::processReqQryDayOrMonthSettlementInfo,
         "TradeCommandReqQryDayOrMonthSettlementInfo处理失败"},
        {LOCTradeCommandType_ReqQryOrder, &LOCTradeProcessUnit::processReqQryOrder,
         "LOCTradeCommandReqQryOrder处理失败"},
    };
    for (const Entry &entry : table) {
        if (entry.type == command->commandType) {
            const LOCRequestOutcome outcome = (this->*entry.operation)(command);
            if (!outcome.sent())
                LOG(ERROR) << QString(entry.failureText);
            return outcome;
        }
    }
    delete command;
    return LOCRequestOutcome::notHandedOver();
}

// Ends a command, after which the caller must not touch it. Success does not write to result, so a
// value stored there earlier by an answer survives.
void LOCTradeProcessUnit::completeCommand(LOCTradeCommandBase *command, int result)
{
    if (result != LOCTradeCommandResult_Success)
        command->result = result;
    // A command the unit made for itself (a funds query per fill, a position
    // query per position return) is freed at once: the unit's thread runs no
    // event loop, so a deferred delete would wait for the thread's end.
    if (command->callbackWrapper)
        command->callbackWrapper->complete();
    else
        delete command;
}

// Checks the state again, since a request can spend some time in the queue or a lane after it was
// accepted. On false the command has already been completed, so callers just return notHandedOver.
// The adapter is handed out as a shared pointer that the caller keeps, so it stays alive through
// the send even if the unit lets go of its own.
bool LOCTradeProcessUnit::beginRequest(LOCTradeCommandBase *command, const char *stateText,
                                       std::shared_ptr<LOCCTPObjectBase> &adapter)
{
    if (unitState != UnitState_Running) {
        LOG(ERROR) << QString(stateText).arg(unitState.load());
        completeCommand(command, LOCTradeCommandResult_UnitNotRunning);
        return false;
    }
    adapter = currentCTPObject();
    if (!adapter) {
        LOG(ERROR) << QString("无法获取账户的CTP对象");
        completeCommand(command, LOCTradeCommandResult_NoCTPObject);
        return false;
    }
    return true;
}

// The spacing counts from when a request left, not from when it began: one
// slowed on its way out must not shorten the gap the broker sees before the
// next. A request that failed to go counts too.
LOCRequestOutcome LOCTradeProcessUnit::requestSent(const LOCRequestOutcome &outcome)
{
    // The send is the argument of this call, so it has already returned when the clock is read.
    lastOrderRequestUs = steadyNowUs();
    return outcome;
}

// The callback's Success says that the adapter sent the order, not that the broker accepted it;
// the order's later fate arrives in the returns.
LOCRequestOutcome LOCTradeProcessUnit::processReqOrderInsert(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法下单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    auto *order = static_cast<LOCTradeCommandReqOrderInsert *>(command);
    const QString reference = referenceOf(order->orderRef);
    const LOCRequestOutcome outcome = requestSent(adapter->reqOrderInsert(
        order->instrumentId, reference, order->direction, order->offset, order->price, order->volume,
        order->priceType, order->hedge));
    if (!outcome.sent()) {
        LOG(ERROR) << QString("账号下单错误");
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    // The level is tested first because the statistics walk through every order of the book, which
    // would be wasted on each insert when nothing is logged.
    if (LOCLogLevels::enabled(el::Level::Info))
        logOrderStatistics();
    completeCommand(command, LOCTradeCommandResult_Success);
    return outcome;
}

// Any offset other than Open counts as a close, and a cancelled order is counted in its offset
// group as well. Five orders, two of them opening and one of these cancelled, give ORDER 5, OPEN
// 2, CLOSE 3, CANCEL 1. The reading ends before the line is logged.
void LOCTradeProcessUnit::logOrderStatistics()
{
    int all = 0, open = 0, close = 0, cancelled = 0;
    {
        const LOCAccountBook::Reading books(book);
        for (const LOCOrderModel &booked : books->orders) {
            ++all;
            if (booked.offset == LOCTradeOffsetType_Open)
                ++open;
            else
                ++close;
            if (booked.status == LOCTradeOrderStatusType_Canceled)
                ++cancelled;
        }
    }
    LOG(INFO) << QString("Order Statistics： [ORDER:%1, OPEN:%2, CLOSE:%3][CANCEL:%4]")
                     .arg(all)
                     .arg(open)
                     .arg(close)
                     .arg(cancelled);
}

// Completed once the adapter has sent the cancel. A refusal by the broker comes later, and
// followCancelRefusal then asks for the order list if the order was not found.
LOCRequestOutcome LOCTradeProcessUnit::processReqOrderAction(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法撤单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    auto *cancel = static_cast<LOCTradeCommandReqOrderAction *>(command);
    const LOCRequestOutcome outcome = requestSent(adapter->reqOrderAction(cancel->orderKey, cancel->instrumentId));
    if (!outcome.sent()) {
        LOG(ERROR) << QString("账号撤单错误");
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    completeCommand(command, LOCTradeCommandResult_Success);
    return outcome;
}

LOCRequestOutcome LOCTradeProcessUnit::processReqSettlementInfoConfirm(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法确认核算单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    const LOCRequestOutcome outcome = requestSent(adapter->reqSettlementInfoConfirm());
    if (!outcome.sent()) {
        LOG(ERROR) << QString("确认核算单错误");
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    // Done once the broker has answered: a refused confirmation must not
    // reach its requester as a success.
    command->requestId = outcome.requestId;
    // The confirmation has a slot of its own, so a query sent while it waits cannot replace it.
    setPending(m_pendingConfirmCommand, command);
    return outcome;
}

LOCRequestOutcome LOCTradeProcessUnit::processReqQryDayOrMonthSettlementInfo(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法确认结算单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    auto *query = static_cast<LOCTradeCommandReqQryDayOrMonthSettlementInfo *>(command);
    const LOCRequestOutcome outcome = query->tradingDay.isEmpty()
                                          ? adapter->reqQrySettlementInfo()
                                          : adapter->reqQryDayOrMonthSettlementInfo(query->tradingDay);
    // Only a query without a day leaves its id here, whether the unit or a requester asked for it.
    // One for a named period keeps the earlier id in place.
    if (query->tradingDay.isEmpty() && outcome.sent())
        ownStatementRequestId = outcome.requestId;
    if (!outcome.sent()) {
        LOG(ERROR) << QString("确认结算单错误");
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    // The statement answer completes no request, so the request is done once
    // the broker took it; the statement itself is signalled when it comes.
    completeCommand(command, LOCTradeCommandResult_Success);
    return outcome;
}

// The common path of the queries that wait for an answer. It either completes the command with a
// failure or leaves it in the pending slot under its request id. It does not stamp
// lastOrderRequestUs, because the query lane keeps its own spacing and a query must not delay an
// order.
LOCRequestOutcome LOCTradeProcessUnit::sendQuery(LOCTradeCommandBase *command, const char *stateText,
                                                 const char *refusalText, const char *startText, bool logPending,
                                                 const std::function<LOCRequestOutcome(LOCCTPObjectBase &)> &send)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, stateText, adapter))
        return LOCRequestOutcome::notHandedOver();
    LOG(DEBUG) << QString(startText);
    // Called right here and not kept, so a lambda may hold a bare pointer to the command: nothing
    // completes it before this returns.
    const LOCRequestOutcome outcome = send(*adapter);
    if (!outcome.sent()) {
        LOG(ERROR) << QString(refusalText);
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    command->requestId = outcome.requestId;
    if (logPending)
        LOG(DEBUG) << QString("加入m_currentProcessQueryCommand，当前值为:%1")
                          .arg(m_currentProcessQueryCommand ? "not null" : "null");
    setPending(m_currentProcessQueryCommand, command);
    return outcome;
}

// Finds the earliest of three due times: the query lane's next event, the next question about the
// day, and the next held order. A negative time means nothing is due there. With a query due in
// 300 ms and a held order in 120 ms the wait is 120 ms; with nothing due it is the full second.
std::chrono::microseconds LOCTradeProcessUnit::commandWait() const
{
    qint64 dueUs = queryLane.nextEventUs();
    const qint64 askUs = dayKeeper.nextAskUs();
    if (askUs >= 0)
        dueUs = dueUs < 0 ? askUs : std::min(dueUs, askUs);
    if (!heldOrders.empty()) {
        const qint64 orderDueUs = LOCQuerySchedule::spacingDueUs(lastOrderRequestUs, orderInsertIntervalMs);
        dueUs = dueUs < 0 ? orderDueUs : std::min(dueUs, orderDueUs);
    }
    if (dueUs < 0)
        return kPopWait;
    // An overdue time would give a negative wait and becomes 0, so the loop sends at once. One
    // five seconds away is cut to one second, which keeps the exit flags in view.
    return std::clamp(std::chrono::microseconds(dueUs - steadyNowUs()), std::chrono::microseconds(0),
                      std::chrono::microseconds(kPopWait));
}

LOCRequestOutcome LOCTradeProcessUnit::processReqQryTradingAccount(LOCTradeCommandBase *command)
{
    return sendQuery(command, "无法查询账户，当前状态为:%1", "查询账户出现了错误",
                     "开始执行reqQryTradingAccount命令", false,
                     [](LOCCTPObjectBase &adapter) { return adapter.reqQryTradingAccount(QString()); });
}

LOCRequestOutcome LOCTradeProcessUnit::processReqQryInstrumentMarginRate(LOCTradeCommandBase *command)
{
    auto *query = static_cast<LOCTradeCommandReqQryInstrumentMarginRate *>(command);
    return sendQuery(command, "无法查询账户，当前状态为:%1", "查询账户出现了错误",
                     "开始执行reqQryInstrumentMarginRate命令", true, [query](LOCCTPObjectBase &adapter) {
                         return adapter.reqQryInstrumentMarginRate(query->instrumentId, query->hedge);
                     });
}

LOCRequestOutcome LOCTradeProcessUnit::processReqQryInvestorPosition(LOCTradeCommandBase *command)
{
    auto *query = static_cast<LOCTradeCommandReqQryInvestorPosition *>(command);
    return sendQuery(command, "无法查询持仓，当前状态为:%1", "查询持仓错误",
                     "开始执行processReqQryInvestorPosition命令", false,
                     [query](LOCCTPObjectBase &adapter) { return adapter.reqQryInvestorPosition(query->instrumentId); });
}

LOCRequestOutcome LOCTradeProcessUnit::processReqQryInstrumentCommissionRate(LOCTradeCommandBase *command)
{
    auto *query = static_cast<LOCTradeCommandReqQryInstrumentCommissionRate *>(command);
    return sendQuery(command, "无法查询账户，当前状态为:%1", "查询账户出现了错误",
                     "开始执行reqQryInstrumentCommissionRate命令", true, [query](LOCCTPObjectBase &adapter) {
                         return adapter.reqQryInstrumentCommissionRate(query->instrumentId);
                     });
}

// The slot comes by reference, so the same rule serves confirmations and queries: one waiting
// command each. If a query with id 7 waits and 9 is sent, 7 is completed and 9 takes its place. A
// replaced query of the unit's own has no requester and is simply freed.
void LOCTradeProcessUnit::setPending(LOCTradeCommandBase *&slot, LOCTradeCommandBase *command)
{
    // A replaced request will never be matched: its requester learns that
    // now instead of never.
    if (LOCTradeCommandBase *replaced = slot)
        completeCommand(replaced, LOCTradeCommandResult_UnitNotRunning);
    slot = command;
}
