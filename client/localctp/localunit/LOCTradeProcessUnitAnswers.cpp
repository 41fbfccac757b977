// The broker's answers and returns as LOCTradeProcessUnit receives them: the
// callback overrides queue commands, the unit's thread processes them.
#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCTradeCommandExit.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrderCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnPosition.h"
#include "localctp/localunit/LOCTradeCommandOnRtnTrade.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandReqQryTradingAccount.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandRspQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandRspQrySettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandRspQryTradingAccount.h"
#include "localctp/localunit/LOCTradeCommandRspSettlementInfoConfirm.h"
#include "model/LOCTradeOrderStatusType.h"
#include "model/PriceText.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <memory>

namespace {

// The instrument part a query was sent with.
QString bareInstrument(const QString &instrumentId)
{
    // Cuts at the first dot, so "rb2410.SHFE" gives "rb2410" and "rb2410" comes back unchanged.
    // takePending passes both sides through here, so an answer and its request match even when
    // only one of them carries the suffix.
    const int dot = instrumentId.indexOf('.');
    return dot < 0 ? instrumentId : instrumentId.left(dot);
}

// Only the two rate queries are sent for one instrument that an answer can be matched by; any
// other command type gives an empty string. The casts rely on commandType naming the concrete
// class, so a new case needs the class that sets that type.
QString pendingInstrumentOf(const LOCTradeCommandBase *query)
{
    switch (query->commandType) {
    case LOCTradeCommandType_ReqQryInstrumentMarginRate:
        return static_cast<const LOCTradeCommandReqQryInstrumentMarginRate *>(query)->instrumentId;
    case LOCTradeCommandType_ReqQryInstrumentCommissionRate:
        return static_cast<const LOCTradeCommandReqQryInstrumentCommissionRate *>(query)->instrumentId;
    default:
        return QString();
    }
}

// The text must hold the placeholders %1 to %8 in the order of the arguments: status message,
// instrument, direction, offset, price, volume, remaining volume, order key. A text with fewer
// placeholders makes Qt warn and leave the surplus values out.
QString orderLine(const char *text, const LOCOrderModel &order)
{
    return QString(text)
        .arg(order.statusMessage, order.instrumentId)
        .arg(int(order.direction))
        .arg(int(order.offset))
        .arg(order.limitPrice, 0, 'g')
        .arg(order.volume)
        .arg(order.volumeRemaining)
        .arg(order.orderKey);
}

// The user log's record of a refused order or cancellation.
QString orderErrorRecord(const char *text, const QString &accountName, const LOCOrderModel &order,
                         const QString &errorMsg)
{
    // Only '0' reads as a buy; any other direction reads as a sell. For the offset, '0' is opening
    // and '3' is closing today's position, and every other value falls through to plain closing.
    // The text needs %1 to %7, and the error message goes in last, so a percent sign inside it is
    // never taken for a placeholder.
    const char *side = order.direction == LOCTradeDirectionType('0') ? "买" : "卖";
    const char *offset = order.offset == LOCTradeOffsetType('0')   ? "开仓"
                         : order.offset == LOCTradeOffsetType('3') ? "平今"
                                                                    : "平仓";
    return QString(text)
        .arg(accountName, order.instrumentId, QString(side), QString(offset),
             PriceText::of(order.instrumentId, order.limitPrice))
        .arg(order.volume)
        .arg(errorMsg);
}

} // namespace

// Unlike the answers and returns below, a login is not queued: its result is written into the unit
// directly in this call. A result of 1 fills the books and then makes the unit Running; any other
// result leaves books, keys and confirmation flag as they were, marks the unit Disconnected and
// passes the error id to the manager.
void LOCTradeProcessUnit::onRspUserLogin(LOCCTPObjectBase *, int sessionId, int frontId, int maxOrderRef,
                                         LOCLoginAccountInfo info, int errorId)
{
    loginResult = info.result;
    QString accountName;
    {
        // accountModel is shared under loginDataMutex. The lock covers only the copy of the name,
        // so it is not held while the logs, the signal and the manager are called below.
        std::lock_guard<std::mutex> lock(loginDataMutex);
        accountName = accountModel.accountName;
    }
    if (info.result == 1) {
        this->sessionId = sessionId;
        this->frontId = frontId;
        // For session 5 on front 1 the prefix is "5|1|". It has to be rebuilt at each login
        // because both numbers come with the login.
        orderKeyPrefix = QString("%1|%2|").arg(sessionId).arg(frontId);
        this->maxOrderRef = maxOrderRef;
        // Before the lists are moved into the books below.
        takeLoginIntoLedger(info);
        // Moved in: the login thread that hands them over keeps nothing of
        // them once this unit's thread may run.
        book.takeLogin({std::move(info.tradingAccount), std::move(info.positions), std::move(info.orders),
                        std::move(info.trades)});
        exchangeRates = std::move(info.exchangeRates);
        settlementContent = std::move(info.settlementContent);
        settlementInfoConfirm = std::move(info.settlementInfoConfirm);
        investors = std::move(info.investors);
        // The four broker parameters are kept by position, so code that reads the array depends on
        // this order: margin price type, algorithm, whether available money includes close profit,
        // option royalty price type.
        brokerTradingParams[0] = info.brokerTradingParams.marginPriceType;
        brokerTradingParams[1] = info.brokerTradingParams.algorithm;
        brokerTradingParams[2] = info.brokerTradingParams.availIncludeCloseProfit;
        brokerTradingParams[3] = info.brokerTradingParams.optionRoyaltyPriceType;
        // Before the running state, which others watch: from then on the
        // manager queues orders, and an order must not slip past an
        // unconfirmed statement.
        settlementConfirmRequired =
            settlementConfirmRequiredFor(ctpObjectType, settlementInfoConfirm, settlementContent,
                                        book.accountLedger().day());
        // The phase is set before the state, so the unit is never Running while its phase still
        // says that the login is pending.
        threadPhase = ThreadPhase_LoggedIn;
        unitState = UnitState_Running;
        if (signalsAllowed())
            emit manager->signalLOCLoginErrorId(tradeID, 0);
        // The flag is read before it is set below: the first successful login is reported as a
        // connection, each later one as a reconnection. Failures before the first success are
        // still worded as failed connections, because a failure does not touch the flag.
        const QString text = QString(reconnecting ? "账号%1重连登录成功" : "账号%1连接登录成功").arg(accountName);
        LogManager::instance()->addLog(LogLevelWarning, text);
        LOG(INFO) << text;
        reconnecting = true;
        return;
    }
    const QString text = QString(reconnecting ? "账号%1重连登录失败" : "账号%1连接登录失败").arg(accountName);
    LogManager::instance()->addLog(LogLevelError, text);
    LOG(ERROR) << text;
    // The state is set before the manager is told, so whoever reacts to the notification already
    // finds the unit Disconnected.
    unitState = UnitState_Disconnected;
    manager->notifyLoginErrorId(tradeID, errorId);
}

// The state changes before the exit command is queued. From that moment the callbacks that test
// for Running drop what arrives, and commands already in the queue meet the same test when they
// are processed.
void LOCTradeProcessUnit::onFrontDisconnected(LOCCTPObjectBase *, int)
{
    unitState = UnitState_Disconnecting;
    pushCommand(new LOCTradeCommandExit, false);
}

// The request id is no parameter of the callback: it is read from LOCRequestIds::answering() while
// the answer is being delivered and stored in the command. takePending later uses it to find the
// request that was answered, so it must be taken here and not when the command is processed.
void LOCTradeProcessUnit::onRspSettlementInfoConfirm(LOCCTPObjectBase *, LOCSettlementInfoConfirm confirm,
                                                     int errorId, QString errorMsg)
{
    // Tested before the command is allocated, so a dropped answer leaves nothing to free. The
    // state can still change while a command waits in the queue, which is why the processing
    // method tests it again.
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到核算单确认的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspSettlementInfoConfirm;
    command->settlementInfoConfirm = confirm;
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushAnswer(command);
}

// The statement may answer a user's query or the unit's own query for a new trading day. Both take
// this path, and only the request id stored here lets processOnRspQrySettlementInfo tell them
// apart.
void LOCTradeProcessUnit::onRspQrySettlementInfo(LOCCTPObjectBase *, LOCSettlementInfo info, int errorId,
                                                 QString errorMsg)
{
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到核算单确认的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspQrySettlementInfo;
    command->settlementInfo = info;
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushAnswer(command);
}

// An error id is queued like a good answer, not handled here: processing has to tell the query
// lane and the waiting request about it.
void LOCTradeProcessUnit::onRspQryTradingAccount(LOCCTPObjectBase *, LOCTradingAccountModel tradingAccount,
                                                 int errorId, QString errorMsg)
{
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到查询账户的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspQryTradingAccount;
    command->tradingAccount = tradingAccount;
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushAnswer(command);
}

// This answer is queued in any state. processOnRspQryInvestorPosition tests for Running itself,
// after it has told the query lane that the query is over.
void LOCTradeProcessUnit::onRspQryInvestorPosition(LOCCTPObjectBase *, QList<LOCInvestorPositionModel> positions,
                                                   int errorId, QString errorMsg)
{
    auto *command = new LOCTradeCommandRspQryInvestorPosition;
    command->positions = positions;
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushAnswer(command);
}

void LOCTradeProcessUnit::onRspQryInstrumentMarginRate(LOCCTPObjectBase *, LOCInstrumentMarginRateModel marginRate,
                                                       int errorId, QString errorMsg)
{
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到查询保证金率的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspQryInstrumentMarginRate;
    command->marginRate = marginRate;
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushAnswer(command);
}

// The instrument inside the rate is what takePending compares when either side lacks a request id,
// so the rate is stored even when errorId reports a failure.
void LOCTradeProcessUnit::OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *,
                                                           LOCInstrumentCommissionRateModel commissionRate,
                                                           int errorId, QString errorMsg)
{
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到查询手续费率的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspQryInstrumentCommissionRate;
    command->commissionRate = commissionRate;
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushAnswer(command);
}

// Returns come unasked, so they carry no request id and go through pushCommand, where answers use
// pushAnswer. They are queued in any state, and each processing method decides what it does
// outside Running.
void LOCTradeProcessUnit::onRtnErrOrder(LOCCTPObjectBase *, const LOCOrderModel order, LOCRtnErrOrderType errType,
                                        int errorId, QString errorMsg)
{
    LOG(INFO) << orderLine("收到onRtnErrOrder，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7, ID:%8",
                           order);
    auto *command = new LOCTradeCommandOnRtnErrOrder;
    command->order = order;
    command->errType = errType;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, false);
}

// Carries no change type: processing only ever merges a cancellation into an order that the book
// already holds.
void LOCTradeProcessUnit::onRtnOrderCancel(LOCCTPObjectBase *, const LOCOrderModel order)
{
    LOG(INFO) << orderLine(
        "收到onRtnOrderCancel，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7 , ID:%8", order);
    auto *command = new LOCTradeCommandOnRtnOrderCancel;
    command->order = order;
    pushCommand(command, false);
}

// The change type goes along but does not decide between adding and updating; the book does that
// in processOnRtnOrder by whether it knows the order key.
void LOCTradeProcessUnit::onRtnOrder(LOCCTPObjectBase *, const LOCOrderModel order,
                                     LOCOrderModelChangeType changeType)
{
    LOG(INFO) << orderLine("收到onRtnOrder，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7, ID:%8",
                           order);
    auto *command = new LOCTradeCommandOnRtnOrder;
    command->order = order;
    command->changeType = changeType;
    pushCommand(command, false);
}

// Here the change type matters more than for orders: processOnRtnPosition branches on it, and a
// removal can be recognised by nothing else.
void LOCTradeProcessUnit::onRtnPosition(LOCCTPObjectBase *, const LOCInvestorPositionModel position,
                                        LOCPositionModelChangeType changeType)
{
    LOG(INFO) << QString("收到onRtnPosition，合约:%1, 方向:%2, 总持仓:%3")
                     .arg(position.instrumentId)
                     .arg(int(position.direction))
                     .arg(position.position);
    auto *command = new LOCTradeCommandOnRtnPosition;
    command->position = position;
    command->changeType = changeType;
    pushCommand(command, false);
}

void LOCTradeProcessUnit::onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel trade)
{
    LOG(INFO) << QString("收到onRtnTrade，合约:%1, 方向:%2, 开平:%3, 价格:%4, 数量:%5")
                     .arg(trade.instrumentId)
                     .arg(int(trade.direction))
                     .arg(int(trade.offset))
                     .arg(trade.price, 0, 'g')
                     .arg(trade.volume);
    auto *command = new LOCTradeCommandOnRtnTrade;
    command->trade = trade;
    pushCommand(command, false);
}

// errorId and errorMsg are needed twice in processing, for following up the refusal and for the
// user's log, so both travel with the order.
void LOCTradeProcessUnit::onRtnErrCancel(LOCCTPObjectBase *, const LOCOrderModel order, LOCRtnErrOrderType errType,
                                         int errorId, QString errorMsg)
{
    LOG(INFO) << orderLine("收到onRtnErrCancel，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7, ID:%8",
                           order);
    auto *command = new LOCTradeCommandOnRtnErrCancel;
    command->order = order;
    command->errType = errType;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, false);
}

// Finds the operation for the command's type and runs it. The result says whether the type was
// found, not whether the operation succeeded: a failure is only logged and still gives true. On
// false the command has been neither processed nor freed, so it still belongs to the caller.
bool LOCTradeProcessUnit::dispatchAnswer(LOCTradeCommandBase *command)
{
    using Process = bool (LOCTradeProcessUnit::*)(LOCTradeCommandBase *);
    struct Entry
    {
        int type;
        Process operation;
        const char *failureText;
        // Returns are freed here; answers are disposed of by their operation.
        bool deleteAfter;
    };
    // Answers have deleteAfter false because their operation either frees them or hands them to
    // the waiting request through handOverAnswer; true there would free them a second time.
    // Returns have it true, so their operations must neither free the command nor keep pointers
    // into it. A new command type needs an entry with the flag that matches its operation.
    static const Entry table[] = {
        {LOCTradeCommandType_RspSettlementInfoConfirm, &LOCTradeProcessUnit::processOnRspSettlementInfoConfirm,
         "LOCTradeCommandRspSettlementInfoConfirm处理失败", false},
        {LOCTradeCommandType_RspQryTradingAccount, &LOCTradeProcessUnit::processOnRspQryTradingAccount,
         "LOCTradeCommandRspQryTradingAccount处理失败", false},
        {LOCTradeCommandType_RspQryInstrumentMarginRate, &LOCTradeProcessUnit::processOnRspQryInstrumentMarginRate,
         "LOCTradeCommandRspQryInstrumentMarginRate处理失败", false},
        {LOCTradeCommandType_RspQryInvestorPosition, &LOCTradeProcessUnit::processOnRspQryInvestorPosition,
         "LOCTradeCommandRspQryInvestorPosition处理失败", false},
        {LOCTradeCommandType_RspQrySettlementInfo, &LOCTradeProcessUnit::processOnRspQrySettlementInfo,
         "LOCTradeCommandRspQrySettlementInfo处理失败", false},
        {LOCTradeCommandType_RspQryInstrumentCommissionRate,
         &LOCTradeProcessUnit::processOnRspQryInstrumentCommissionRate,
         "LOCTradeCommandRspQryInstrumentCommissionRate处理失败", false},
        {LOCTradeCommandType_OnRtnErrOrder, &LOCTradeProcessUnit::processOnRtnErrOrder,
         "LOCTradeCommandOnRtnErrOrder处理失败", true},
        {LOCTradeCommandType_OnRtnOrderCancel, &LOCTradeProcessUnit::processOnRtnOrderCancel,
         "LOCTradeCommandOnRtnOrderCancel处理失败", true},
        {LOCTradeCommandType_OnRtnOrder, &LOCTradeProcessUnit::processOnRtnOrder, "LOCTradeCommandOnRtnOrder处理失败",
         true},
        {LOCTradeCommandType_OnRtnPosition, &LOCTradeProcessUnit::processOnRtnPosition,
         "LOCTradeCommandOnRtnPosition处理失败", true},
        {LOCTradeCommandType_OnRtnTrade, &LOCTradeProcessUnit::processOnRtnTrade, "LOCTradeCommandOnRtnTrade处理失败",
         true},
        {LOCTradeCommandType_OnRtnErrCancel, &LOCTradeProcessUnit::processOnRtnErrCancel,
         "LOCTradeCommandOnRtnErrCancel处理失败", true},
        {LOCTradeCommandType_OnTradingDay, &LOCTradeProcessUnit::processOnTradingDay,
         "LOCTradeCommandOnTradingDay处理失败", true},
        {LOCTradeCommandType_RspQryOrder, &LOCTradeProcessUnit::processOnRspQryOrder,
         "LOCTradeCommandRspQryOrder处理失败", false},
    };
    for (const Entry &entry : table) {
        if (entry.type != command->commandType)
            continue;
        // After this call an answer may already be freed, so nothing below reads the command; the
        // flag that decides on deletion comes from the table entry.
        if (!(this->*entry.operation)(command))
            LOG(ERROR) << QString(entry.failureText);
        if (entry.deleteAfter)
            delete command;
        return true;
    }
    return false;
}

// Takes over the answer on every path. Only a good answer in the Running state lifts the need to
// confirm; a refusal leaves settlementConfirmRequired as it was.
bool LOCTradeProcessUnit::processOnRspSettlementInfoConfirm(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspSettlementInfoConfirm *>(command);
    // The error is tested before the state, so a requester learns of a refusal even when the unit
    // has left Running meanwhile.
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的核算单确认应答");
        // The broker refused: its requester must not take it for done.
        handOverAnswer<LOCTradeCommandReqSettlementInfoConfirm>(m_pendingConfirmCommand, answer,
                                                                LOCTradeCommandType_ReqSettlementInfoConfirm,
                                                                QString(), LOCTradeCommandResult_SendFailed);
        return false;
    }
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非登录状态接收到了核算单确认应答，不做处理");
        delete answer;
        return true;
    }
    // Cleared before the manager and the requester are told, so an order that either of them sends
    // in response no longer meets the flag.
    settlementConfirmRequired = false;
    // The confirmation of this day, which a later day judges by.
    if (!answer->settlementInfoConfirm.confirmDate.isEmpty())
        settlementInfoConfirm = answer->settlementInfoConfirm;
    manager->notifySettlementInfoConfirmInit(tradeID, settlementInfoConfirm, false);
    // Comes last because it consumes the answer: the confirmation has to be copied out of it
    // before this call.
    handOverAnswer<LOCTradeCommandReqSettlementInfoConfirm>(m_pendingConfirmCommand, answer,
                                                            LOCTradeCommandType_ReqSettlementInfoConfirm, QString());
    return true;
}

// Four outcomes: an answer marked as not taken, an error, a good answer outside Running, and a
// good answer that goes into the book. Only the last changes the figures, and the first two still
// complete the waiting request, so that it does not wait on.
bool LOCTradeProcessUnit::processOnRspQryTradingAccount(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryTradingAccount *>(command);
    // Must come before queryAnswered: the query lane is told notTaken with the current time
    // instead of having the query counted as answered. The funds are marked stale, and the result
    // is true because this is no processing failure.
    if (answer->errorId == LOCTraderCallbackBase::AnswerNotTaken) {
        queryLane.notTaken(LOCTradeCommandType_ReqQryTradingAccount, answer->requestId, LOCQuerySchedule::nowUs());
        figuresNotTaken(LOCStaleFigures::Funds);
        handOverAnswer<LOCTradeCommandReqQryTradingAccount>(m_currentProcessQueryCommand, answer,
                                                            LOCTradeCommandType_ReqQryTradingAccount, QString());
        return true;
    }
    // Told before the state is tested, so the lane knows the query is over even when the figures
    // are thrown away below.
    queryAnswered(LOCTradeCommandType_ReqQryTradingAccount, answer->requestId, answer->errorId != 0);
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的账户查询应答");
        handOverAnswer<LOCTradeCommandReqQryTradingAccount>(m_currentProcessQueryCommand, answer,
                                                            LOCTradeCommandType_ReqQryTradingAccount, QString());
        return false;
    }
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非登录状态接收到了账户查询应答，不做处理");
        delete answer;
        return true;
    }
    // The broker's figures go in first and the recalculation works on top of them. In the opposite
    // order the recalculated values would be overwritten and the report below would carry the raw
    // funds.
    book.takeFunds(answer->tradingAccount);
    recalculateTradingAccount();
    // The broker's money is reported as it comes, not on the next tick of
    // the refresh timer: frozen and used money follow an order at once.
    accountDirty = false;
    manager->notifyTraderAccountChanged(tradeID, tradingAccountCopy(), false);
    // Current again only after the figures that are: the account's row never
    // reads the old funds as current.
    figuresTaken(LOCStaleFigures::Funds);
    // Comes after the notification and figuresTaken, so a requester that is woken here finds the
    // book already up to date.
    handOverAnswer<LOCTradeCommandReqQryTradingAccount>(m_currentProcessQueryCommand, answer,
                                                        LOCTradeCommandType_ReqQryTradingAccount, QString());
    return true;
}

// Sorts statements by who asked: the unit's own query for a new day replaces the stored statement,
// any other answer is only passed on by signal. No pending request is completed here, so the
// unique_ptr can free the answer on every path.
bool LOCTradeProcessUnit::processOnRspQrySettlementInfo(LOCTradeCommandBase *command)
{
    std::unique_ptr<LOCTradeCommandRspQrySettlementInfo> answer(
        static_cast<LOCTradeCommandRspQrySettlementInfo *>(command));
    queryAnswered(LOCTradeCommandType_ReqQryDayOrMonthSettlementInfo, answer->requestId, answer->errorId != 0);
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的核算单确认应答");
        return false;
    }
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非登录状态接收到了核算单确认应答，不做处理");
        return true;
    }
    // Zero stands for no id on either side. Without the first test, an answer with id 0 would
    // match an ownStatementRequestId that is 0 because nothing is outstanding, and a user's query
    // would overwrite the day's statement.
    if (answer->requestId != 0 && answer->requestId == ownStatementRequestId) {
        // The statement of a new trading day, as a login shows it.
        ownStatementRequestId = 0;
        settlementContent = answer->settlementInfo.content;
        if (signalsAllowed())
            emit manager->signalLOCTraderSettlementInit(tradeID, settlementContent);
        // Passes on the confirmation flag as it stands: receiving the statement text does not
        // confirm it.
        manager->notifySettlementInfoConfirmInit(tradeID, settlementInfoConfirm, settlementConfirmRequired);
        return true;
    }
    // The stored settlementContent stays untouched here, since the statement asked for may be that
    // of another day or month.
    if (signalsAllowed())
        emit manager->signalLOCSettlementInfoQuery(tradeID, answer->settlementInfo);
    return true;
}

// Shared path of the margin and commission rate answers. The rate is not stored here; it reaches
// the requester inside the answer. instrumentId refers to a string inside the answer, so it is
// valid only until the answer is freed: handOverAnswer reads it for matching before it deletes
// anything, and that order must stay.
template <class Request, class Answer>
bool LOCTradeProcessUnit::processRateAnswer(Answer *answer, int requestType, const QString &instrumentId,
                                            const char *errorText, const char *idleText)
{
    queryAnswered(requestType, answer->requestId, answer->errorId != 0);
    // Only good answers are dropped outside Running. An error goes on to the hand-over in any
    // state, so its requester is told.
    if (answer->errorId == 0 && unitState != UnitState_Running) {
        LOG(DEBUG) << QString(idleText);
        delete answer;
        return true;
    }
    // Kept in a local because the answer may be gone after the hand-over, while the return value
    // still needs the outcome.
    const bool ok = answer->errorId == 0;
    if (!ok)
        LOG(ERROR) << QString(errorText);
    handOverAnswer<Request>(m_currentProcessQueryCommand, answer, requestType, instrumentId);
    return ok;
}

bool LOCTradeProcessUnit::processOnRspQryInstrumentMarginRate(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryInstrumentMarginRate *>(command);
    return processRateAnswer<LOCTradeCommandReqQryInstrumentMarginRate>(
        answer, LOCTradeCommandType_ReqQryInstrumentMarginRate, answer->marginRate.instrumentId,
        "接收到了错误的保证金率查询查询应答", "在非登录状态接收到了保证金率查询应答，不做处理");
}

bool LOCTradeProcessUnit::processOnRspQryInstrumentCommissionRate(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryInstrumentCommissionRate *>(command);
    return processRateAnswer<LOCTradeCommandReqQryInstrumentCommissionRate>(
        answer, LOCTradeCommandType_ReqQryInstrumentCommissionRate, answer->commissionRate.instrumentId,
        "接收到了错误的手续费率查询查询应答", "在非登录状态接收到了手续费率查询应答，不做处理");
}

// Merges the broker's list into the book row by row, then brings funds, quote registration and
// listeners up to date once for the whole list. Rows the book holds but the answer lacks are left
// as they are. The early outcomes are handled as for the funds query, with the same order of
// tests.
bool LOCTradeProcessUnit::processOnRspQryInvestorPosition(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryInvestorPosition *>(command);
    if (answer->errorId == LOCTraderCallbackBase::AnswerNotTaken) {
        queryLane.notTaken(LOCTradeCommandType_ReqQryInvestorPosition, answer->requestId, LOCQuerySchedule::nowUs());
        figuresNotTaken(LOCStaleFigures::Positions);
        handOverAnswer<LOCTradeCommandReqQryInvestorPosition>(m_currentProcessQueryCommand, answer,
                                                              LOCTradeCommandType_ReqQryInvestorPosition, QString());
        return true;
    }
    queryAnswered(LOCTradeCommandType_ReqQryInvestorPosition, answer->requestId, answer->errorId != 0);
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的持仓查询应答");
        handOverAnswer<LOCTradeCommandReqQryInvestorPosition>(m_currentProcessQueryCommand, answer,
                                                              LOCTradeCommandType_ReqQryInvestorPosition, QString());
        return false;
    }
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非登录状态接收到了持仓查询应答，不做处理");
        delete answer;
        return true;
    }
    QList<LOCInvestorPositionModel> updated;
    QList<LOCInvestorPositionModel> added;
    for (const LOCInvestorPositionModel &position : answer->positions) {
        // A position is identified by instrument and direction together. If the book holds only
        // the long row of an instrument and the answer brings long and short, the long one is
        // merged and reported as updated, the short one is added and reported as new.
        const int index = book.positionIndexOf(position.instrumentId, position.direction);
        if (index < 0) {
            // The broker's list is the truth: a position the book lacks (a
            // fill it never heard of) is taken in.
            LOG(INFO) << QString("持仓查询应答中有账户尚未记录的持仓，加入持仓:%1 %2 %3")
                             .arg(position.instrumentId)
                             .arg(int(position.direction))
                             .arg(position.position);
            book.addPosition(position);
            added.append(position);
        } else {
            updated.append(book.mergePosition(position, index));
        }
        // The rows for the signals were copied before this revaluation, so what it changes is not
        // in them; positionsDirty marks that change instead. The flag is only ever raised in the
        // loop, so one changed row is enough and a later unchanged one cannot clear it.
        if (revaluePosition(position.instrumentId, false))
            positionsDirty = true;
    }
    // The funds count the positions' profits: whichever of the two answers
    // comes last, they agree afterwards.
    if (!answer->positions.isEmpty())
        recalculateTradingAccount();
    // Runs after the loop, when all added positions are in the book, so one call covers them all.
    updateQuoteRegist();
    if (signalsAllowed()) {
        for (const LOCInvestorPositionModel &position : added)
            emit manager->signalLOCTraderPositionChanged(tradeID, {position}, POSITION_MODEL_CHANGE_TYPE_ADD);
        // An answer without a booked position (none held, or only new ones)
        // updates nothing; an empty update is what the trader data reports
        // as a fault.
        if (!updated.isEmpty())
            emit manager->signalLOCTraderPositionChanged(tradeID, updated, POSITION_MODEL_CHANGE_TYPE_UPDATE);
    }
    // Marked as taken only after the book is updated and the changes are signalled, the same order
    // as for the funds.
    figuresTaken(LOCStaleFigures::Positions);
    handOverAnswer<LOCTradeCommandReqQryInvestorPosition>(m_currentProcessQueryCommand, answer,
                                                          LOCTradeCommandType_ReqQryInvestorPosition, QString());
    return true;
}

// The funds are recalculated only if the revaluation reports a change. Callers that changed the
// position itself and need the funds to follow in any case must recalculate on their own, as
// addReturnedPosition does.
void LOCTradeProcessUnit::revalueOptionPosition(const QString &instrumentId)
{
    if (revaluePosition(instrumentId, true)) {
        positionsDirty = true;
        recalculateTradingAccount();
    }
}

// Sends nothing itself: it marks the instrument in the query lane, which decides when the query
// goes out. A false result means that no further mark was needed, which is normal and only logged.
void LOCTradeProcessUnit::queryPositionOf(const QString &instrumentId)
{
    if (queryLane.markPosition(instrumentId, LOCQuerySchedule::nowUs()))
        LOG(DEBUG) << QString("开始添加LOCTradeCommandReqQryInvestorPosition命令");
    else
        LOG(INFO) << QString("无需添加持仓%1的查询（保证金）命令").arg(instrumentId);
}

// For a key the book does not hold yet; processOnRtnPosition checks that first. The position must
// be booked before the other steps, since they work from the book. The funds are recalculated at
// once because the new row counts even if the revaluation changes nothing. The final query fetches
// the broker's own figures for it.
void LOCTradeProcessUnit::addReturnedPosition(const LOCInvestorPositionModel &position)
{
    book.addPosition(position);
    recalculateTradingAccount();
    revalueOptionPosition(position.instrumentId);
    updateQuoteRegist();
    if (signalsAllowed())
        emit manager->signalLOCTraderPositionChanged(tradeID, {position}, POSITION_MODEL_CHANGE_TYPE_ADD);
    queryPositionOf(position.instrumentId);
}

// index must come from a lookup with no removal since, because a removal moves the rows behind it.
void LOCTradeProcessUnit::mergeReturnedPosition(const LOCInvestorPositionModel &position, int index)
{
    book.mergePosition(position, index);
    revalueOptionPosition(position.instrumentId);
    updateQuoteRegist();
    // Reported at once: the query that brings the broker's margin waits its
    // turn among the account's queries, a second or more, and the volumes a
    // fill moved must not wait for it.
    if (signalsAllowed()) {
        // Reads the row back from the book, so listeners get the merged and revalued position and
        // not the bare return. The temporary Locked guards the book only until the copy is made at
        // the end of this statement, so the signal goes out without the lock.
        const LOCInvestorPositionModel merged = LOCAccountBook::Locked(book)->positions.at(index);
        emit manager->signalLOCTraderPositionChanged(tradeID, {merged}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
    }
    queryPositionOf(position.instrumentId);
}

// The book gives back the removed row because the signal still has to describe it after it is
// gone. Indexes looked up before this call must not be used afterwards.
void LOCTradeProcessUnit::removePositionAt(int index)
{
    const LOCInvestorPositionModel removed = book.removePositionAt(index);
    positionsDirty = true;
    recalculateTradingAccount();
    updateQuoteRegist();
    if (signalsAllowed())
        emit manager->signalLOCTraderPositionChanged(tradeID, {removed}, POSITION_MODEL_CHANGE_TYPE_DELETE);
}

// Combines the announced change with what the book really holds. New or Update with an unknown key
// adds, either of them with a known key merges, Remove deletes a known key and fails for an
// unknown one.
bool LOCTradeProcessUnit::processOnRtnPosition(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnPosition *>(command);
    const LOCInvestorPositionModel &position = rtn->position;
    const int index = book.positionIndexOf(position.instrumentId, position.direction);
    // Leaving the switch by break means merging. For example, a New for a key found at index 2
    // breaks and is merged into row 2, while the same New with index -1 is added and returns
    // inside its case.
    switch (rtn->changeType) {
    case LOCPositionModelChangeType_New:
        // A key the book holds already is merged instead: one entry per key.
        if (index < 0) {
            addReturnedPosition(position);
            return true;
        }
        break;
    case LOCPositionModelChangeType_Update:
        LOG(ERROR) << QString("LOCPositionModelChangeType_Update:%1").arg(position.position);
        if (index < 0) {
            LOG(ERROR) << QString("未能找到instrumentID为:%1，directionType为:%2的持仓，更新变为追加")
                              .arg(position.instrumentId)
                              .arg(int(position.direction));
            addReturnedPosition(position);
            return true;
        }
        break;
    case LOCPositionModelChangeType_Remove:
        if (index < 0) {
            LOG(ERROR) << QString("未能找到instrumentID为:%1，directionType为:%2的持仓，无法移除持仓")
                              .arg(position.instrumentId)
                              .arg(int(position.direction));
            return false;
        }
        removePositionAt(index);
        return true;
    // Any other change type is accepted without effect, so it is not logged as a failure.
    default:
        return true;
    }
    // Reached only with an index of 0 or more, because each case returns by itself when the key is
    // unknown.
    mergeReturnedPosition(position, index);
    return true;
}

// Books an order return and announces the result. Whether it is announced as added or updated
// follows from what the book did, and only changes that can move money ask for new funds.
bool LOCTradeProcessUnit::processOnRtnOrder(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnOrder *>(command);
    LOCOrderModel order = rtn->order;
    // The order is copied so that its status can be replaced by the derived one before the book
    // compares and stores it; the command's own order is const here.
    order.status = LOCAccountBook::derivedOrderStatus(order);
    // A key the book holds already is updated whatever the return calls
    // itself: one entry per key. What is announced is the order as booked.
    LOCOrderModel booked;
    switch (book.takeOrderReport(order, LOCAccountBook::Report_AddUnknown | LOCAccountBook::Report_TakePrice,
                                 &booked)) {
    // Only the price was taken over, so listeners get an update but no funds query is marked.
    case LOCAccountBook::OrderReport_Priced:
        manager->notifyTraderOrderUpdate(tradeID, booked, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        return true;
    case LOCAccountBook::OrderReport_Updated:
        noteMoneyMoved();
        manager->notifyTraderOrderUpdate(tradeID, booked, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        return true;
    case LOCAccountBook::OrderReport_Added:
        // An order announced as an update but unknown to the book is added all the same. The
        // change type decides only whether this is logged.
        if (rtn->changeType != LOCOrderModelChangeType_New)
            LOG(ERROR) << QString("无法找到原有的ordermodel:%1.改为添加操作").arg(order.orderKey);
        noteMoneyMoved();
        manager->notifyTraderOrderUpdate(tradeID, booked, ORDER_MODEL_CHANGE_TYPE_ADD);
        return true;
    // Nothing in the book changed in a way to announce, as with a stale report that arrives behind
    // a newer one, so listeners hear nothing.
    default:
        return true;
    }
}

// The book is the filter against repeated fills: takeFill refuses one it already has, and the
// early return keeps it from being signalled or asking for funds twice. The result is true because
// a repetition needs no further handling.
bool LOCTradeProcessUnit::processOnRtnTrade(LOCTradeCommandBase *command)
{
    const LOCTradeModel &trade = static_cast<LOCTradeCommandOnRtnTrade *>(command)->trade;
    if (!book.takeFill(trade)) {
        LOG(ERROR) << QString("在tradeMap中已经存在tradeID为%1的成交记录").arg(trade.tradeIdOfFill);
        return true;
    }
    if (signalsAllowed())
        emit manager->signalLOCTraderTrade(tradeID, trade);
    // Tested only after booking and signalling, so a fill that arrives outside Running is still
    // recorded. Just the funds query is left out, and the false result makes dispatchAnswer log
    // it.
    if (unitState != UnitState_Running) {
        LOG(ERROR) << QString("收到了未登录成功的成交数据，退出本次处理:%1").arg(unitState.load());
        return false;
    }
    noteMoneyMoved();
    return true;
}

// Called after order and fill changes; it only marks the funds as due in the query lane, so
// several changes in quick succession can share one query. Outside Running nothing is marked.
void LOCTradeProcessUnit::noteMoneyMoved()
{
    if (unitState != UnitState_Running)
        return;
    // A query still waiting answers after this change anyway; one in flight
    // may have been answered before it, so another waits behind it.
    if (!queryLane.markFunds(LOCQuerySchedule::nowUs())) {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        LOG(INFO) << QString("无需添加账户%1的查询账户命令").arg(accountModel.accountName);
    }
}

// Handles two kinds of refusal. One arrives as an order report and is merged into the book; the
// other answers the insertion itself and is only logged and passed on, leaving the book alone.
// Outside Running neither is processed.
bool LOCTradeProcessUnit::processOnRtnErrOrder(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnErrOrder *>(command);
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非登录状态接收到了报单错误:%1").arg(unitState.load());
        return false;
    }
    QString accountName;
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        accountName = accountModel.accountName;
    }
    const LOCOrderModel &order = rtn->order;
    // Built for all cases but written to the user's log only inside the branches, so a stale
    // report or another error type leaves no record there.
    const QString record = orderErrorRecord("账号%1的下单发生错误(CTP报单)。%2 %3 %4 %5 %6。%7", accountName, order,
                                            rtn->errorMsg);
    switch (rtn->errType) {
    case LOCRtnErrOrderType_RtnOrder: {
        // Starts as the broker's order and is offered to the book to be replaced by the booked
        // one, so the signal below has usable contents in either case.
        LOCOrderModel reported = order;
        const LOCAccountBook::OrderReport report = book.takeOrderReport(order, LOCAccountBook::Report_AddUnknown, &reported);
        // Left before the log, the funds query and the signal: an outdated report must not show
        // the user an error for an order that has moved on.
        if (report == LOCAccountBook::OrderReport_Stale)
            return true;
        if (report == LOCAccountBook::OrderReport_Added)
            LOG(ERROR) << QString("无法找到对应的order进行取消设定,orderid=%1").arg(order.orderKey);
        LogManager::instance()->addLog(LogLevelError, record);
        noteMoneyMoved();
        if (signalsAllowed())
            emit manager->signalLOCTraderOrderError(tradeID, LOCRtnErrOrderType_RtnOrder, rtn->errorId,
                                                    rtn->errorMsg, reported);
        break;
    }
    // The order is not booked and no funds query is marked for these two; the manager passes on
    // the order as the broker returned it.
    case LOCRtnErrOrderType_RspOrderInsert:
    case LOCRtnErrOrderType_ErrRtnOrderInsert:
        LogManager::instance()->addLog(LogLevelError, record);
        manager->notifyTraderOrderError(tradeID, rtn->errType, rtn->errorId, rtn->errorMsg, order);
        break;
    default:
        break;
    }
    return true;
}

// Merges a cancellation into the booked order. Report_KnownOnly keeps the book from adding an
// order it never held, so an unknown key ends as a failure, while a stale report ends quietly as
// done. The signal carries the merged order and not the bare return.
bool LOCTradeProcessUnit::processOnRtnOrderCancel(LOCTradeCommandBase *command)
{
    const LOCOrderModel &order = static_cast<LOCTradeCommandOnRtnOrderCancel *>(command)->order;
    LOCOrderModel merged;
    const LOCAccountBook::OrderReport report = book.takeOrderReport(order, LOCAccountBook::Report_KnownOnly, &merged);
    if (report == LOCAccountBook::OrderReport_Unknown) {
        LOG(ERROR) << QString("无法找到取消的挂单数据:%1").arg(order.orderKey);
        return false;
    }
    if (report == LOCAccountBook::OrderReport_Stale)
        return true;
    noteMoneyMoved();
    if (signalsAllowed())
        emit manager->signalLOCTraderOrderAction(tradeID, merged);
    return true;
}

// A refused cancellation changes nothing in the book: the order stays as booked, and the book is
// only asked whether it knows the key.
bool LOCTradeProcessUnit::processOnRtnErrCancel(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnErrCancel *>(command);
    // Runs before the lookup, so the refusal is followed up even if the order is unknown and the
    // method returns early.
    followCancelRefusal(rtn->errorId, rtn->errorMsg);
    if (!book.hasOrder(rtn->order.orderKey)) {
        LOG(ERROR) << QString("无法找到取消操作失败的挂单数据:%1").arg(rtn->order.orderKey);
        return false;
    }
    QString accountName;
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        accountName = accountModel.accountName;
    }
    LogManager::instance()->addLog(
        LogLevelError,
        orderErrorRecord("账号%1的撤单发生错误(CTP报单)。%2 %3 %4 %5 %6。%7", accountName, rtn->order, rtn->errorMsg));
    manager->notifyTraderOrderError(tradeID, rtn->errType, rtn->errorId, rtn->errorMsg, rtn->order);
    return true;
}

// Gives the waiting request to the caller and empties the slot if the answer belongs to it;
// otherwise returns null and leaves the slot alone. Request 7 with answer 7 matches, with answer 8
// it does not. If either id is 0, the instruments decide: "rb2410.SHFE" matches a request for
// "rb2410".
LOCTradeCommandBase *LOCTradeProcessUnit::takePending(LOCTradeCommandBase *&slot, int requestType,
                                                      const LOCTradeCommandBase &answer, const QString &instrumentId)
{
    LOCTradeCommandBase *pending = slot;
    if (!pending || pending->commandType != requestType)
        return nullptr;
    // With ids on both sides they decide alone and the instruments are not compared, so two
    // queries for the same instrument cannot be mixed up.
    if (pending->requestId != 0 && answer.requestId != 0) {
        if (pending->requestId != answer.requestId)
            return nullptr;
    } else if (!instrumentId.isEmpty() && bareInstrument(instrumentId) != bareInstrument(pendingInstrumentOf(pending))) {
        // Without ids: an answer without an instrument (an error answer)
        // goes to the request of its type; one with an instrument only to
        // the request of that instrument.
        return nullptr;
    }
    // Emptied before the caller completes the request, so the slot never points to a command that
    // has been completed. From here the returned pointer is the only one this method leaves to it.
    slot = nullptr;
    return pending;
}

// Takes ownership of the answer in every case: it is freed when no request waits for it, moved
// into the request, or freed before the request is completed. Callers must not touch it
// afterwards, and must have copied out what they still need.
template <class Request, class Answer>
void LOCTradeProcessUnit::handOverAnswer(LOCTradeCommandBase *&slot, Answer *answer, int requestType,
                                         const QString &instrumentId, int result)
{
    LOCTradeCommandBase *request = takePending(slot, requestType, *answer, instrumentId);
    // No request waits for this answer, for instance because the unit sent the query on its own or
    // the ids differ. That is no error; the answer has simply served its purpose.
    if (!request) {
        delete answer;
        return;
    }
    // Decided at compile time: a request derived from LOCTradeCommandQueryBase of this answer type
    // keeps the answer in its response, any other learns only the result. The branch not chosen is
    // not compiled for that pair, so such a request needs no response member.
    if constexpr (std::is_base_of_v<LOCTradeCommandQueryBase<Answer>, Request>)
        static_cast<Request *>(request)->response.reset(answer);
    else
        delete answer;
    // The response must be in place before this call, since completing the request is what lets
    // its requester look at it. The request is not used here afterwards.
    completeCommand(request, result);
}
