/*
 * Routes an answer command by its type to its handler, which brings the result to the unit's other
 * parts. For a query the lane is told first, whatever the unit's state, so that the query does not
 * stay open there. A result is applied only when it carries no error and the unit is running.
 * Funds, positions and orders are in the book by then, so the handlers value and announce them,
 * and do not write the book themselves. A handler also ends its hold on the answer: it passes it
 * to inFlight with the waiting request, or frees it.
 */
#include "localctp/localunit/LOCUnitQueryAnswers.h"

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandReqQryTradingAccount.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandRspQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandRspQryOrder.h"
#include "localctp/localunit/LOCTradeCommandRspQrySettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandRspQryTradingAccount.h"
#include "localctp/localunit/LOCTradeCommandRspSettlementInfoConfirm.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "localctp/localunit/LOCUnitAnnouncer.h"
#include "localctp/localunit/LOCUnitFollowUps.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitQueryLane.h"
#include "localctp/localunit/LOCUnitRequestsInFlight.h"
#include "localctp/localunit/LOCUnitStatementKeeper.h"
#include "localctp/localunit/LOCValuationNews.h"

#include <easylogging++.h>

#include <memory>

namespace {

using InFlight = LOCUnitRequestsInFlight;

} // namespace

// Parts holds references, so copying it copies no part: the objects behind it must outlive this
// one.
LOCUnitQueryAnswers::LOCUnitQueryAnswers(const Parts &parts)
    : parts(parts)
{
}

// The return value says whether the type was one of the table's, not whether the handler
// succeeded. A funds answer with a broker error is logged as failed and still gives true, because
// the handler has already handed the command over or freed it and the caller must not touch it
// again.
bool LOCUnitQueryAnswers::dispatch(LOCTradeCommandBase *command)
{
    using Process = bool (LOCUnitQueryAnswers::*)(LOCTradeCommandBase *);
    struct Entry
    {
        int type;
        Process operation;
        const char *failureText;
    };
    // Each row's type must match the class its handler casts to: the handlers use static_cast,
    // which checks nothing at run time. A new answer needs a row here, otherwise dispatch()
    // returns false for it.
    static const Entry table[] = {
        {LOCTradeCommandType_RspSettlementInfoConfirm, &LOCUnitQueryAnswers::processOnRspSettlementInfoConfirm,
         "LOCTradeCommandRspSettlementInfoConfirm处理失败"},
        {LOCTradeCommandType_RspQryTradingAccount, &LOCUnitQueryAnswers::processOnRspQryTradingAccount,
         "LOCTradeCommandRspQryTradingAccount处理失败"},
        {LOCTradeCommandType_RspQryInstrumentMarginRate, &LOCUnitQueryAnswers::processOnRspQryInstrumentMarginRate,
         "LOCTradeCommandRspQryInstrumentMarginRate处理失败"},
        {LOCTradeCommandType_RspQryInvestorPosition, &LOCUnitQueryAnswers::processOnRspQryInvestorPosition,
         "LOCTradeCommandRspQryInvestorPosition处理失败"},
        {LOCTradeCommandType_RspQrySettlementInfo, &LOCUnitQueryAnswers::processOnRspQrySettlementInfo,
         "LOCTradeCommandRspQrySettlementInfo处理失败"},
        {LOCTradeCommandType_RspQryInstrumentCommissionRate,
         &LOCUnitQueryAnswers::processOnRspQryInstrumentCommissionRate,
         "LOCTradeCommandRspQryInstrumentCommissionRate处理失败"},
        {LOCTradeCommandType_RspQryOrder, &LOCUnitQueryAnswers::processOnRspQryOrder,
         "LOCTradeCommandRspQryOrder处理失败"},
    };
    for (const Entry &entry : table) {
        if (entry.type != command->commandType)
            continue;
        // The command may be gone once the handler returns, so only the entry is used from here
        // on.
        if (!(this->*entry.operation)(command))
            LOG(ERROR) << QString(entry.failureText);
        return true;
    }
    return false;
}

bool LOCUnitQueryAnswers::processOnRspSettlementInfoConfirm(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspSettlementInfoConfirm *>(command);
    // The confirmation is no lane query, so parts.queries is not told. The error is tested before
    // the state, so a refusal reaches its requester even when the unit no longer runs.
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的核算单确认应答");
        // The broker refused: its requester must not take it for done.
        parts.inFlight.handOverAnswer<LOCTradeCommandReqSettlementInfoConfirm>(
            InFlight::Confirmation, answer, LOCTradeCommandType_ReqSettlementInfoConfirm, QString(),
            LOCTradeCommandResult_SendFailed);
        return false;
    }
    // Only the answer is freed here; the request that waits for it is not completed by this
    // branch.
    if (!parts.lifecycle.running()) {
        LOG(DEBUG) << QString("在非登录状态接收到了核算单确认应答，不做处理");
        delete answer;
        return true;
    }
    // The statement keeper learns of the confirmation before the request completes, so a requester
    // that places an order on completion finds it already recorded. The answer must not be read
    // after the hand-over.
    parts.statement.confirmationAnswered(answer->settlementInfoConfirm);
    parts.inFlight.handOverAnswer<LOCTradeCommandReqSettlementInfoConfirm>(
        InFlight::Confirmation, answer, LOCTradeCommandType_ReqSettlementInfoConfirm, QString());
    return true;
}

bool LOCUnitQueryAnswers::processOnRspQryTradingAccount(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryTradingAccount *>(command);
    // AnswerNotTaken travels in the same errorId field as a broker's error, so it has to be tested
    // first. Below, it would count as a refusal and go to queryAnswered() instead of
    // queryNotTaken(), which asks again after a growing pause. It returns true because the retry
    // is already arranged and no failure needs logging.
    if (answer->errorId == LOCTraderCallbackBase::AnswerNotTaken) {
        parts.queries.queryNotTaken(LOCTradeCommandType_ReqQryTradingAccount, answer->requestId);
        parts.followUps.figuresNotTaken(LOCStaleFigures::Funds);
        parts.inFlight.handOverAnswer<LOCTradeCommandReqQryTradingAccount>(
            InFlight::Query, answer, LOCTradeCommandType_ReqQryTradingAccount, QString());
        return true;
    }
    // Told before the checks below, so that a refused answer, or one arriving after the unit
    // stopped, still takes its query off the lane.
    parts.queries.queryAnswered(LOCTradeCommandType_ReqQryTradingAccount, answer->requestId, answer->errorId != 0);
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的账户查询应答");
        parts.inFlight.handOverAnswer<LOCTradeCommandReqQryTradingAccount>(
            InFlight::Query, answer, LOCTradeCommandType_ReqQryTradingAccount, QString());
        return false;
    }
    if (!parts.lifecycle.running()) {
        LOG(DEBUG) << QString("在非登录状态接收到了账户查询应答，不做处理");
        delete answer;
        return true;
    }
    // The adapter took the funds into the book as they came.
    parts.valuation.fundsAnswered();
    // A copy goes out, so the listeners do not work on the book itself. The valuation has heard of
    // the new funds by now.
    parts.announcer.fundsChanged(parts.book.fundsCopy(), false);
    // Current again only after the figures that are: the account's row never
    // reads the old funds as current.
    parts.followUps.figuresTaken(LOCStaleFigures::Funds);
    // The broker told its day with them: the unit's own watch of the day
    // starts again.
    parts.dayKeeper.brokerHeard(LOCQuerySchedule::nowUs());
    // Last, because the answer is given away here and the requester should find the valuation, the
    // announcements and the follow-ups already up to date.
    parts.inFlight.handOverAnswer<LOCTradeCommandReqQryTradingAccount>(
        InFlight::Query, answer, LOCTradeCommandType_ReqQryTradingAccount, QString());
    return true;
}

bool LOCUnitQueryAnswers::processOnRspQrySettlementInfo(LOCTradeCommandBase *command)
{
    // Unlike the funds and position answers, this one is not handed over to a waiting request, so
    // it is owned here and freed on every return.
    std::unique_ptr<LOCTradeCommandRspQrySettlementInfo> answer(
        static_cast<LOCTradeCommandRspQrySettlementInfo *>(command));
    parts.queries.queryAnswered(
        LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo, answer->requestId, answer->errorId != 0);
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的核算单确认应答");
        return false;
    }
    if (!parts.lifecycle.running()) {
        LOG(DEBUG) << QString("在非登录状态接收到了核算单确认应答，不做处理");
        return true;
    }
    // The request id separates the two uses of one query type. A statement the unit asked for
    // itself goes to the keeper and is not announced; one that was requested from outside goes to
    // the announcer. The call also ends the wait for the unit's own statement, so it must be made
    // once per answer.
    if (parts.queries.takeOwnStatement(answer->requestId)) {
        parts.statement.takeDayStatement(answer->settlementInfo.content);
        return true;
    }
    parts.announcer.statementAnswered(answer->settlementInfo);
    return true;
}

// Shared by both rate answers; Request names the command type the waiting request is completed as.
// The instrument id goes along to inFlight, since several rate queries of the same type can differ
// only by instrument, while funds and positions pass an empty one.
template <class Request, class Answer>
bool LOCUnitQueryAnswers::processRateAnswer(Answer *answer, int requestType, const QString &instrumentId,
                                            const char *errorText, const char *idleText)
{
    parts.queries.queryAnswered(requestType, answer->requestId, answer->errorId != 0);
    // Only a good answer is dropped while the unit is not running. With errorId 0 it is freed and
    // true is returned; with errorId 5 it skips this branch, is logged and handed over, and false
    // is returned.
    if (answer->errorId == 0 && !parts.lifecycle.running()) {
        LOG(DEBUG) << QString(idleText);
        delete answer;
        return true;
    }
    // Kept in a local because the answer may no longer exist after the hand-over, when the result
    // is returned.
    const bool ok = answer->errorId == 0;
    if (!ok)
        LOG(ERROR) << QString(errorText);
    parts.inFlight.handOverAnswer<Request>(InFlight::Query, answer, requestType, instrumentId);
    return ok;
}

bool LOCUnitQueryAnswers::processOnRspQryInstrumentMarginRate(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryInstrumentMarginRate *>(command);
    return processRateAnswer<LOCTradeCommandReqQryInstrumentMarginRate>(
        answer, LOCTradeCommandType_ReqQryInstrumentMarginRate, answer->marginRate.instrumentId,
        "接收到了错误的保证金率查询应答", "在非登录状态接收到了保证金率查询应答，不做处理");
}

bool LOCUnitQueryAnswers::processOnRspQryInstrumentCommissionRate(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryInstrumentCommissionRate *>(command);
    return processRateAnswer<LOCTradeCommandReqQryInstrumentCommissionRate>(
        answer, LOCTradeCommandType_ReqQryInstrumentCommissionRate, answer->commissionRate.instrumentId,
        "接收到了错误的手续费率查询应答", "在非登录状态接收到了手续费率查询应答，不做处理");
}

bool LOCUnitQueryAnswers::processOnRspQryInvestorPosition(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryInvestorPosition *>(command);
    // Tested before the general error check for the same reason as with the funds: the query is to
    // be repeated, not treated as refused. The positions are marked as not taken, so the old
    // figures do not pass for current.
    if (answer->errorId == LOCTraderCallbackBase::AnswerNotTaken) {
        parts.queries.queryNotTaken(LOCTradeCommandType_ReqQryInvestorPosition, answer->requestId);
        parts.followUps.figuresNotTaken(LOCStaleFigures::Positions);
        parts.inFlight.handOverAnswer<LOCTradeCommandReqQryInvestorPosition>(
            InFlight::Query, answer, LOCTradeCommandType_ReqQryInvestorPosition, QString());
        return true;
    }
    parts.queries.queryAnswered(LOCTradeCommandType_ReqQryInvestorPosition, answer->requestId, answer->errorId != 0);
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的持仓查询应答");
        parts.inFlight.handOverAnswer<LOCTradeCommandReqQryInvestorPosition>(
            InFlight::Query, answer, LOCTradeCommandType_ReqQryInvestorPosition, QString());
        return false;
    }
    if (!parts.lifecycle.running()) {
        LOG(DEBUG) << QString("在非登录状态接收到了持仓查询应答，不做处理");
        delete answer;
        return true;
    }
    // The adapter took the answer into the book as it came.
    const LOCAccountBook::MergedPositions &merged = answer->positions;
    // The reference points into the answer, so everything that uses merged has to come before the
    // hand-over at the end.
    parts.valuation.positionsAnswered(merged);
    // New positions are announced one by one, known ones in a single batch. With two added and
    // three updated that makes three calls: two with one position each, then one with three. The
    // valuation is told before any of them.
    for (const LOCInvestorPositionModel &position : merged.added)
        parts.announcer.positionsChanged({position}, POSITION_MODEL_CHANGE_TYPE_ADD);
    // An answer without a booked position (none held, or only new ones)
    // updates nothing; an empty update is what the trader data reports as a
    // fault.
    if (!merged.updated.isEmpty())
        parts.announcer.positionsChanged(merged.updated, POSITION_MODEL_CHANGE_TYPE_UPDATE);
    parts.followUps.figuresTaken(LOCStaleFigures::Positions);
    parts.inFlight.handOverAnswer<LOCTradeCommandReqQryInvestorPosition>(
        InFlight::Query, answer, LOCTradeCommandType_ReqQryInvestorPosition, QString());
    return true;
}

bool LOCUnitQueryAnswers::processOnRspQryOrder(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryOrder *>(command);
    // Both outcomes settle the query on the lane, and neither returns early, because the pending
    // request and the answer still have to be dealt with at the end.
    if (answer->errorId == LOCTraderCallbackBase::AnswerNotTaken)
        parts.queries.queryNotTaken(LOCTradeCommandType_ReqQryOrder, answer->requestId);
    else
        parts.queries.queryAnswered(LOCTradeCommandType_ReqQryOrder, answer->requestId, answer->errorId != 0);
    // An answer that was not taken carries a non-zero errorId and so skips this block too.
    if (answer->errorId == 0 && parts.lifecycle.running()) {
        // The adapter took the list into the book as it came.
        for (const LOCOrderModel &order : answer->orders.added)
            parts.announcer.orderUpdated(order, ORDER_MODEL_CHANGE_TYPE_ADD);
        for (const LOCOrderModel &order : answer->orders.updated)
            parts.announcer.orderUpdated(order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        // Resumed orders are already known, so they are announced as updates. Follow-ups for
        // resumed and ended orders come after all announcements, so what they set off finds the
        // new order states already told.
        for (const LOCOrderModel &order : answer->orders.resumed)
            parts.announcer.orderUpdated(order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        parts.followUps.ordersResumed(answer->orders.resumed);
        parts.followUps.ordersEnded(answer->orders.ended);
    }
    // Only the unit asks for the order list: no requester waits for it.
    if (LOCTradeCommandBase *request = parts.inFlight.takePending(InFlight::Query,
                                                            LOCTradeCommandType_ReqQryOrder, *answer, QString()))
        InFlight::completeCommand(request, LOCTradeCommandResult_Success);
    // Freed only now: the lists above and takePending() read it. The result is true even after an
    // error, so dispatch() logs no failure for an order list.
    delete answer;
    return true;
}
