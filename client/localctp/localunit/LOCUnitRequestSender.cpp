/*
 * Carries a trading unit's requests to its CTP adapter. takeRequest sorts a popped command into
 * the order lane or the query lane, and sendDueRequests releases what each lane lets go; both
 * lanes end in executeRequest, which picks the handler by command type. A handler checks the
 * unit's state, calls the adapter, and then completes the command or parks it in the in-flight
 * slots until its answer comes. Ownership moves with the command, so nobody may touch it after
 * executeRequest has run. An order or a cancel can skip its lane through executedAtOnce, provided
 * it gets the queue's turn.
 */
#include "localctp/localunit/LOCUnitRequestSender.h"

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
#include "localctp/localunit/LOCTradeCommandQueue.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "localctp/localunit/LOCUnitAdapterLink.h"
#include "localctp/localunit/LOCUnitFollowUps.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitPacing.h"
#include "localctp/localunit/LOCUnitRequestsInFlight.h"
#include "localctp/localunit/LOCUnitSession.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "model/LOCTradeOrderStatusType.h"

#include <easylogging++.h>

#include <algorithm>

namespace {

// popCommand waits at most this long (less while a held request or a query
// is due), so the loop sees an outside exit request within it.
constexpr std::chrono::milliseconds kPopWait(1000);

// The query schedule's own clock, so order stamps and the lanes' due times can be compared with
// each other and passed to spacingDueUs.
qint64 steadyNowUs()
{
    return LOCQuerySchedule::nowUs();
}

// Whether a request spaced intervalMs after the one stamped at lastUs may go now.
bool spacingPassed(qint64 lastUs, int intervalMs)
{
    // Without a stamp (-1 at the start and after restartOrderSpacing) there is nothing to keep a
    // distance from, and the request may go at once.
    return lastUs <= 0 || steadyNowUs() >= LOCQuerySchedule::spacingDueUs(lastUs, intervalMs);
}

// The requests that wait for the order spacing rather than the query lane.
bool isOrderLaneRequest(int type)
{
    return type == LOCTradeCommandType_ReqOrderInsert || type == LOCTradeCommandType_ReqOrderAction
           || type == LOCTradeCommandType_ReqSettlementInfoConfirm;
}

// The order list query is left out: ownQueryOf makes it when its mark in the lane falls due, and
// takeRequest would turn a queued one down.
bool isQueryRequest(int type)
{
    return type == LOCTradeCommandType_ReqQryTradingAccount || type == LOCTradeCommandType_ReqQryInstrumentMarginRate
           || type == LOCTradeCommandType_ReqQryInvestorPosition
           || type == LOCTradeCommandType_ReqQryInstrumentCommissionRate
           || type == LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo;
}

// The broker's instrument of a request (an overseas id carries its exchange
// after the first "."); null for a request without one.
QString *instrumentOf(LOCTradeCommandBase *command)
{
    // The pointer leads into the command itself, so executeRequest can rewrite the id in place; it
    // is valid only while the command lives. The casts rely on commandType matching the command's
    // real class.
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

// May free the command: one without a callback wrapper is deleted at once, so a handler must read
// what it still needs before this call. Success leaves command->result as it was.
void completeCommand(LOCTradeCommandBase *command, int result)
{
    LOCUnitRequestsInFlight::completeCommand(command, result);
}

} // namespace

// Parts holds references, so what they refer to must outlive the sender. The member parts is
// declared before waitingQueries, whose initializer takes the schedule from it; that order must
// stay.
LOCUnitRequestSender::LOCUnitRequestSender(const Parts &parts)
    : parts(parts)
{
}

QString LOCUnitRequestSender::withoutExchange(const QString &instrumentId)
{
    // "AB12.XYZ" gives "AB12", and "AB12" comes back whole. The result holds no ".", so cutting an
    // id a second time changes nothing.
    const int dot = instrumentId.indexOf('.');
    return dot < 0 ? instrumentId : instrumentId.left(dot);
}

int LOCUnitRequestSender::getOrderInsertInterval()
{
    return parts.pacing.orderInsertIntervalOf(parts.lifecycle.ctpObjectType());
}

bool LOCUnitRequestSender::takeRequest(LOCTradeCommandBase *command)
{
    // On false nothing has been stored and the command is still the caller's; on true it belongs
    // to its lane.
    const int type = command->commandType;
    // Only a position query gives the lane its instrument, still with the exchange part, which is
    // cut off later in executeRequest.
    if (isOrderLaneRequest(type))
        heldOrders.push_back(command);
    else if (isQueryRequest(type))
        waitingQueries.addRequest(command, steadyNowUs(),
                             type == LOCTradeCommandType_ReqQryInvestorPosition ? *instrumentOf(command) : QString());
    else
        return false;
    return true;
}

bool LOCUnitRequestSender::executedAtOnce(LOCTradeCommandBase *command)
{
    const int type = command->commandType;
    // A confirmation shares the order lane but does not take this shortcut; it is left to be
    // queued for the unit's thread.
    if (type != LOCTradeCommandType_ReqOrderInsert && type != LOCTradeCommandType_ReqOrderAction)
        return false;
    // The turn is held until this function returns, which keeps the unit's thread away from
    // heldOrders and lastOrderRequestUs meanwhile. Without the turn the command is left untouched
    // for the caller to queue.
    const LOCTradeCommandQueue::Loan turn(parts.queue);
    if (!turn)
        return false;
    // Behind a held order it waits its turn in the lane.
    const bool spaced = heldOrders.empty() && spacingPassed(lastOrderRequestUs, getOrderInsertInterval());
    // postsAlways has to be set before the send, because executeRequest may complete the command,
    // after which it may be gone.
    if (spaced) {
        // Completed as from the unit's thread: after this call has returned.
        if (command->callbackWrapper)
            command->callbackWrapper->postsAlways = true;
        executeRequest(command);
    }
    // True means the command was dealt with, not that it succeeded: a refused send has completed
    // it as well. The caller must then neither queue nor free it.
    return spaced;
}

void LOCUnitRequestSender::sendDueRequests()
{
    // The market's day is ahead of the account's: the broker is asked
    // again, at a growing pause, until its day follows.
    if (parts.dayKeeper.askDue(steadyNowUs()))
        parts.followUps.noteMoneyMoved();
    // An order that reached the adapter is stamped by requestSent, and the new stamp makes the
    // next one wait for its spacing. One stopped by beginRequest leaves no stamp, so while the
    // unit does not run, the loop goes on and completes the held commands as refused.
    while (!heldOrders.empty() && spacingPassed(lastOrderRequestUs, getOrderInsertInterval())) {
        // Taken out of the lane before it is executed, since executing may delete it and the lane
        // must not keep the pointer.
        LOCTradeCommandBase *command = heldOrders.front();
        heldOrders.pop_front();
        executeRequest(command);
    }
    // Queries come last, so an order that is already due does not wait behind a query's send.
    sendDueQuery();
}

LOCTradeCommandBase *LOCUnitRequestSender::ownQueryOf(const LOCWaitingQueries::Entry &entry)
{
    // No callback is set on these commands. That is how completeCommand knows to delete them and
    // giveUpOwnQuery knows them as the unit's own.
    switch (entry.kind) {
    case LOCWaitingQueries::Funds:
        return new LOCTradeCommandReqQryTradingAccount;
    case LOCWaitingQueries::Orders:
        return new LOCTradeCommandReqQryOrder;
    case LOCWaitingQueries::Statement:
        // No day: the latest statement, the one the new day awaits.
        return new LOCTradeCommandReqQryDayOrMonthSettlementInfo;
    // Any kind not named above is taken as a position mark, and the entry says of which
    // instrument.
    default: {
        auto *query = new LOCTradeCommandReqQryInvestorPosition;
        query->instrumentId = entry.instrumentId;
        return query;
    }
    }
}

void LOCUnitRequestSender::sendDueQuery()
{
    // Orders pass here at their own pace: the schedule is asked only when a
    // query waits or flies.
    if (waitingQueries.idle())
        return;
    // Applied on each pass before the schedule is used, so the intervals follow the adapter's
    // present kind. Expiry then runs ahead of takeDue, so a lost query is given up before the next
    // one is chosen.
    parts.pacing.applyTo(parts.querySchedule, parts.lifecycle.ctpObjectType());
    expireQuery(steadyNowUs());
    LOCWaitingQueries::Entry entry;
    if (!waitingQueries.takeDue(steadyNowUs(), entry))
        return;
    // An entry with a request carries a requester's command. One without is only a mark of the
    // unit's own need, and its command is built now that it may go.
    LOCTradeCommandBase *command = entry.request ? entry.request : ownQueryOf(entry);
    if (!entry.request)
        LOG(DEBUG) << QString(entry.kind == LOCWaitingQueries::Funds ? "开始添加LOCTradeCommandReqQryTradingAccount命令"
                                                                : "开始添加LOCTradeCommandReqQryInvestorPosition命令");
    // Read ahead of executeRequest, because the lane needs the type afterwards, when the command
    // may no longer exist.
    const int type = command->commandType;
    // The command may be gone (completed) once this returns.
    const LOCRequestOutcome outcome = executeRequest(command);
    // The lane hears of either outcome. A sent query is noted under its type and request id, by
    // which its answer is later reported; anything else, including a request stopped by
    // beginRequest, is reported as refused with the outcome's api code.
    if (outcome.sent())
        waitingQueries.sent(entry, type, outcome.requestId, steadyNowUs());
    else
        waitingQueries.refused(entry, outcome.apiCode, steadyNowUs());
}

void LOCUnitRequestSender::expireQuery(qint64 nowUs)
{
    LOCWaitingQueries::Entry lost;
    // Type and request id name the lost query for the log and for giveUpOwnQuery, which empties
    // the slot only if both match and the command has no callback. A different query in the slot
    // is left alone.
    int type = 0;
    int requestId = 0;
    if (!waitingQueries.expire(nowUs, lost, type, requestId))
        return;
    LOG(ERROR) << QString("查询未获应答，不再等待:%1，请求编号:%2").arg(type).arg(requestId);
    // A query of the unit's own waits in the lane again; the user's stays in
    // its slot, where a late answer still finds it.
    parts.inFlight.giveUpOwnQuery(type, requestId);
}

// Like the other ask methods, this only leaves a mark with the present time in the lane; nothing
// is sent until sendDueQuery finds the mark due.
bool LOCUnitRequestSender::askFunds()
{
    return waitingQueries.markFunds(steadyNowUs());
}

bool LOCUnitRequestSender::askPosition(const QString &instrumentId)
{
    return waitingQueries.markPosition(instrumentId, steadyNowUs());
}

bool LOCUnitRequestSender::askOrders()
{
    return waitingQueries.markOrders(steadyNowUs());
}

// The mark becomes a statement query without a day, whose request id is kept when it is sent, so
// that takeOwnStatement can recognise the answer.
bool LOCUnitRequestSender::askStatement()
{
    return waitingQueries.markStatement(steadyNowUs());
}

void LOCUnitRequestSender::queryNotTaken(int requestType, int requestId)
{
    waitingQueries.notTaken(requestType, requestId, steadyNowUs());
}

void LOCUnitRequestSender::queryAnswered(int requestType, int requestId, bool error)
{
    // The lane must hear of good answers too, so answered stands first in the condition; with
    // error first, the short circuit would skip it for each good answer.
    if (waitingQueries.answered(requestType, requestId, error) && error)
        LOG(INFO) << QString("查询应答错误，稍后重新查询:%1").arg(requestType);
}

bool LOCUnitRequestSender::takeOwnStatement(int requestId)
{
    // 0 stands for no statement awaited. Without the first test, an answer with id 0 would match
    // while nothing is awaited.
    if (requestId == 0 || requestId != ownStatementRequestId)
        return false;
    // An id counts once: after a statement query sent as 42, the first call with 42 returns true
    // and a second one false.
    ownStatementRequestId = 0;
    return true;
}

QList<LOCTradeCommandBase *> LOCUnitRequestSender::takeWaiting()
{
    // Waiting queries come first, then the held orders in the order they arrived. The caller takes
    // over ownership and has to complete or free them. Requests already sent are not in the list;
    // they stay in the in-flight slots.
    QList<LOCTradeCommandBase *> waiting = waitingQueries.clear();
    waiting.append(QList<LOCTradeCommandBase *>(heldOrders.begin(), heldOrders.end()));
    heldOrders.clear();
    return waiting;
}

LOCRequestOutcome LOCUnitRequestSender::executeRequest(LOCTradeCommandBase *command)
{
    // Cut in the command itself, so the handlers send the broker's form and the in-flight slot
    // later holds that form too.
    if (QString *instrumentId = instrumentOf(command))
        *instrumentId = withoutExchange(*instrumentId);

    using Operation = LOCRequestOutcome (LOCUnitRequestSender::*)(LOCTradeCommandBase *);
    struct Entry
    {
        int type;
        Operation operation;
        const char *failureText;
    };
    // One row per command type. A new type needs its row here and, if it comes through the queue,
    // its place in isOrderLaneRequest or isQueryRequest. The failure text is logged on top of the
    // handler's own message.
    static const Entry table[] = {
        {LOCTradeCommandType_ReqOrderInsert, &LOCUnitRequestSender::processReqOrderInsert,
         "LOCTradeCommandReqOrderInsert处理失败"},
        {LOCTradeCommandType_ReqOrderAction, &LOCUnitRequestSender::processReqOrderAction,
         "LOCTradeCommandReqOrderAction处理失败"},
        {LOCTradeCommandType_ReqSettlementInfoConfirm, &LOCUnitRequestSender::processReqSettlementInfoConfirm,
         "LOCTradeCommandReqSettlementInfoConfirm处理失败"},
        {LOCTradeCommandType_ReqQryTradingAccount, &LOCUnitRequestSender::processReqQryTradingAccount,
         "LOCTradeCommandReqQryTradingAccount处理失败"},
        {LOCTradeCommandType_ReqQryInstrumentMarginRate, &LOCUnitRequestSender::processReqQryInstrumentMarginRate,
         "LOCTradeCommandReqQryInstrumentMarginRate处理失败"},
        {LOCTradeCommandType_ReqQryInvestorPosition, &LOCUnitRequestSender::processReqQryInvestorPosition,
         "LOCTradeCommandReqQryInvestorPosition处理失败"},
        {LOCTradeCommandType_ReqQryInstrumentCommissionRate,
         &LOCUnitRequestSender::processReqQryInstrumentCommissionRate,
         "LOCTradeCommandReqQryInstrumentCommissionRate处理失败"},
        {LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo,
         &LOCUnitRequestSender::processReqQryDayOrMonthSettlementInfo,
         "TradeCommandReqQryDayOrMonthSettlementInfo处理失败"},
        {LOCTradeCommandType_ReqQryOrder, &LOCUnitRequestSender::processReqQryOrder,
         "LOCTradeCommandReqQryOrder处理失败"},
    };
    for (const Entry &entry : table) {
        if (entry.type == command->commandType) {
            // The handler takes the command over and either completes or parks it, so only the
            // table entry and the outcome are used from here on.
            const LOCRequestOutcome outcome = (this->*entry.operation)(command);
            if (!outcome.sent())
                LOG(ERROR) << QString(entry.failureText);
            return outcome;
        }
    }
    // No handler took the command over and the caller has let go of it, so it is freed here.
    delete command;
    return LOCRequestOutcome::notHandedOver();
}

bool LOCUnitRequestSender::beginRequest(LOCTradeCommandBase *command, const char *stateText,
                                         std::shared_ptr<LOCCTPObjectBase> &adapter)
{
    // The check that each handler starts with. On false the command is already completed and may
    // be gone, so the handler must return without touching it. stateText needs a %1 for the state.
    if (!parts.lifecycle.running()) {
        LOG(ERROR) << QString(stateText).arg(parts.lifecycle.unitState());
        completeCommand(command, LOCTradeCommandResult_UnitNotRunning);
        return false;
    }
    // Handed out as a shared pointer, so the adapter outlives the handler's call even if the link
    // lets go of it meanwhile.
    adapter = parts.link.currentCTPObject();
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
LOCRequestOutcome LOCUnitRequestSender::requestSent(const LOCRequestOutcome &outcome)
{
    // The adapter's call is this function's argument and has returned by now. A send begun at 1000
    // ms that took 300 ms is stamped 1300, so with a spacing of 500 ms the next goes at 1800
    // rather than 1500.
    lastOrderRequestUs = steadyNowUs();
    return outcome;
}

LOCRequestOutcome LOCUnitRequestSender::processReqOrderInsert(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法下单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    auto *order = static_cast<LOCTradeCommandReqOrderInsert *>(command);
    const QString reference = LOCUnitSession::referenceOf(order->orderRef);
    const LOCRequestOutcome outcome = requestSent(adapter->reqOrderInsert(
        order->instrumentId, reference, order->direction, order->offset, order->price, order->volume,
        order->priceType, order->hedge));
    if (!outcome.sent()) {
        LOG(ERROR) << QString("账号下单错误");
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    // The level is tested first because the statistics walk through every order in the book, which
    // would be wasted if the line were not written.
    if (LOCLogLevels::enabled(el::Level::Info))
        logOrderStatistics();
    // Success says that the adapter took the order, not that the broker accepted it; no answer is
    // awaited here.
    completeCommand(command, LOCTradeCommandResult_Success);
    return outcome;
}

void LOCUnitRequestSender::logOrderStatistics()
{
    int all = 0, open = 0, close = 0, cancelled = 0;
    {
        // The reading ends with this block, so the book is not held while the line is put together
        // and logged.
        const LOCAccountBook::Reading books(parts.book);
        for (const LOCOrderModel &booked : books->orders) {
            ++all;
            // Whatever is not an opening counts as a close, so OPEN and CLOSE add up to ORDER.
            // Cancelled orders are counted in those as well: two openings, one of them cancelled,
            // and one close give 3, 2, 1 and CANCEL 1.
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

LOCRequestOutcome LOCUnitRequestSender::processReqOrderAction(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法撤单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    auto *cancel = static_cast<LOCTradeCommandReqOrderAction *>(command);
    // A cancel is stamped like an order, so it also holds back the next request of the order lane.
    const LOCRequestOutcome outcome = requestSent(adapter->reqOrderAction(cancel->orderKey, cancel->instrumentId));
    if (!outcome.sent()) {
        LOG(ERROR) << QString("账号撤单错误");
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    // As with an order, done means handed to the adapter; whether the order really was cancelled
    // is not known yet.
    completeCommand(command, LOCTradeCommandResult_Success);
    return outcome;
}

LOCRequestOutcome LOCUnitRequestSender::processReqSettlementInfoConfirm(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法确认核算单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    // Stamped through requestSent too, so an order that follows a confirmation keeps the spacing.
    const LOCRequestOutcome outcome = requestSent(adapter->reqSettlementInfoConfirm());
    if (!outcome.sent()) {
        LOG(ERROR) << QString("确认核算单错误");
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    // Done once the broker has answered: a refused confirmation must not
    // reach its requester as a success.
    command->requestId = outcome.requestId;
    // The slot owns the command from here. Its request id is set beforehand because takePending
    // matches the answer by it. A confirmation still in the slot is completed as UnitNotRunning.
    parts.inFlight.setPending(LOCUnitRequestsInFlight::Confirmation, command);
    return outcome;
}

LOCRequestOutcome LOCUnitRequestSender::processReqQryDayOrMonthSettlementInfo(LOCTradeCommandBase *command)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, "无法确认结算单，当前状态为:%1", adapter))
        return LOCRequestOutcome::notHandedOver();
    auto *query = static_cast<LOCTradeCommandReqQryDayOrMonthSettlementInfo *>(command);
    // An empty day asks for the latest statement through a call of its own; otherwise the given
    // day or month is passed on.
    const LOCRequestOutcome outcome = query->tradingDay.isEmpty()
                                          ? adapter->reqQrySettlementInfo()
                                          : adapter->reqQryDayOrMonthSettlementInfo(query->tradingDay);
    // Noted before the command is completed below, as query may be gone after that. A query for a
    // given day leaves the kept id alone.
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

// The shared way of the queries whose answer completes them. A refused one is completed here,
// while a sent one stays alive in the Query slot, which holds a single command.
LOCRequestOutcome LOCUnitRequestSender::sendQuery(LOCTradeCommandBase *command, const char *stateText,
                                                   const char *refusalText, const char *startText, bool logPending,
                                                   const std::function<LOCRequestOutcome(LOCCTPObjectBase &)> &send)
{
    std::shared_ptr<LOCCTPObjectBase> adapter;
    if (!beginRequest(command, stateText, adapter))
        return LOCRequestOutcome::notHandedOver();
    LOG(DEBUG) << QString(startText);
    // Runs before sendQuery returns and before the command can be completed, so the query pointer
    // the callers' lambdas capture is still valid.
    const LOCRequestOutcome outcome = send(*adapter);
    if (!outcome.sent()) {
        LOG(ERROR) << QString(refusalText);
        completeCommand(command, LOCTradeCommandResult_SendFailed);
        return outcome;
    }
    // takePending compares this id with the answer's, so a late answer to an earlier query does
    // not take this one.
    command->requestId = outcome.requestId;
    if (logPending)
        LOG(DEBUG) << QString("加入m_currentProcessQueryCommand，当前值为:%1")
                          .arg(parts.inFlight.pending(LOCUnitRequestsInFlight::Query) ? "not null" : "null");
    // A query still in the slot, such as a requester's that expired unanswered, is completed as
    // UnitNotRunning before this one takes its place.
    parts.inFlight.setPending(LOCUnitRequestsInFlight::Query, command);
    return outcome;
}

std::chrono::microseconds LOCUnitRequestSender::commandWait() const
{
    // A negative time stands for nothing due, so it must not enter std::min, where it would win.
    // Of the real times the earliest counts: a query due in 400 ms and a day ask in 250 ms give
    // 250 ms.
    qint64 dueUs = waitingQueries.nextEventUs();
    const qint64 askUs = parts.dayKeeper.nextAskUs();
    if (askUs >= 0)
        dueUs = dueUs < 0 ? askUs : std::min(dueUs, askUs);
    // Held orders count only while there are some; an old stamp alone must not wake the loop.
    if (!heldOrders.empty()) {
        const qint64 orderDueUs = LOCQuerySchedule::spacingDueUs(lastOrderRequestUs, parts.pacing.orderInsertIntervalMs());
        dueUs = dueUs < 0 ? orderDueUs : std::min(dueUs, orderDueUs);
    }
    if (dueUs < 0)
        return kPopWait;
    // A time already past gives a negative difference, raised to 0 so that the loop does not wait,
    // and a distant one is cut to kPopWait. Due 30 ms ago gives 0, in 250 ms gives 250 ms, in 5 s
    // gives 1000 ms.
    return std::clamp(std::chrono::microseconds(dueUs - steadyNowUs()), std::chrono::microseconds(0),
                      std::chrono::microseconds(kPopWait));
}

LOCRequestOutcome LOCUnitRequestSender::processReqQryTradingAccount(LOCTradeCommandBase *command)
{
    return sendQuery(command, "无法查询账户，当前状态为:%1", "查询账户出现了错误",
                     "开始执行reqQryTradingAccount命令", false,
                     [](LOCCTPObjectBase &adapter) { return adapter.reqQryTradingAccount(QString()); });
}

LOCRequestOutcome LOCUnitRequestSender::processReqQryInstrumentMarginRate(LOCTradeCommandBase *command)
{
    // Points at the same object as command; the instrument has already lost its exchange part in
    // executeRequest.
    auto *query = static_cast<LOCTradeCommandReqQryInstrumentMarginRate *>(command);
    return sendQuery(command, "无法查询账户，当前状态为:%1", "查询账户出现了错误",
                     "开始执行reqQryInstrumentMarginRate命令", true, [query](LOCCTPObjectBase &adapter) {
                         return adapter.reqQryInstrumentMarginRate(query->instrumentId, query->hedge);
                     });
}

LOCRequestOutcome LOCUnitRequestSender::processReqQryInvestorPosition(LOCTradeCommandBase *command)
{
    // Serves requesters' queries and the unit's own position marks alike; only the callback tells
    // them apart later.
    auto *query = static_cast<LOCTradeCommandReqQryInvestorPosition *>(command);
    return sendQuery(command, "无法查询持仓，当前状态为:%1", "查询持仓错误",
                     "开始执行processReqQryInvestorPosition命令", false,
                     [query](LOCCTPObjectBase &adapter) { return adapter.reqQryInvestorPosition(query->instrumentId); });
}

LOCRequestOutcome LOCUnitRequestSender::processReqQryInstrumentCommissionRate(LOCTradeCommandBase *command)
{
    // If ids are missing, takePending matches the answer to this query by its instrument, as it
    // does for the margin rate.
    auto *query = static_cast<LOCTradeCommandReqQryInstrumentCommissionRate *>(command);
    return sendQuery(command, "无法查询账户，当前状态为:%1", "查询账户出现了错误",
                     "开始执行reqQryInstrumentCommissionRate命令", true, [query](LOCCTPObjectBase &adapter) {
                         return adapter.reqQryInstrumentCommissionRate(query->instrumentId);
                     });
}

LOCRequestOutcome LOCUnitRequestSender::processReqQryOrder(LOCTradeCommandBase *command)
{
    // The order list shares the Query slot with the other queries, so its answer is awaited in the
    // same way.
    return sendQuery(command, "无法查询报单，当前状态为:%1", "查询报单错误", "开始执行reqQryOrder命令", false,
                     [](LOCCTPObjectBase &adapter) { return adapter.reqQryOrder(QString()); });
}
