// The broker's answers and returns as LOCTradeProcessUnit receives them: the
// callback overrides queue commands, the unit's thread processes them.
#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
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
#include "util/LogManager.h"

#include <easylogging++.h>

namespace {

// The instrument part a query was sent with.
QString bareInstrument(const QString &instrumentId)
{
    const int dot = instrumentId.indexOf('.');
    return dot < 0 ? instrumentId : instrumentId.left(dot);
}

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

} // namespace

void LOCTradeProcessUnit::onRspUserLogin(LOCCTPObjectBase *, int sessionId, int frontId, int maxOrderRef,
                                         LOCLoginAccountInfo info, int errorId)
{
    loginResult = info.result;
    QString accountName;
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        accountName = accountModel.accountName;
    }
    if (info.result == 1) {
        this->sessionId = sessionId;
        this->frontId = frontId;
        this->maxOrderRef = maxOrderRef;
        tradingAccount = info.tradingAccount;
        positions = info.positions;
        {
            std::lock_guard<std::mutex> lock(ordersMutex);
            orders = info.orders;
        }
        trades = info.trades;
        exchangeRates = info.exchangeRates;
        settlementContent = info.settlementContent;
        settlementInfoConfirm = info.settlementInfoConfirm;
        investors = info.investors;
        brokerTradingParams[0] = info.brokerTradingParams.marginPriceType;
        brokerTradingParams[1] = info.brokerTradingParams.algorithm;
        brokerTradingParams[2] = info.brokerTradingParams.availIncludeCloseProfit;
        brokerTradingParams[3] = info.brokerTradingParams.optionRoyaltyPriceType;
        unitState = UnitState_Running;
        if (signalsAllowed())
            emit manager->signalLOCLoginErrorId(tradeID, 0);
        const QString text = QString(reconnecting ? "账号%1重连登录成功" : "账号%1连接登录成功").arg(accountName);
        LogManager::instance()->addLog(LogLevelWarning, text);
        LOG(INFO) << text;
        reconnecting = true;
        return;
    }
    const QString text = QString(reconnecting ? "账号%1重连登录失败" : "账号%1连接登录失败").arg(accountName);
    LogManager::instance()->addLog(LogLevelError, text);
    LOG(ERROR) << text;
    unitState = UnitState_Disconnected;
    manager->notifyLoginErrorId(tradeID, errorId);
}

void LOCTradeProcessUnit::onFrontDisconnected(LOCCTPObjectBase *, int)
{
    unitState = UnitState_Disconnecting;
    pushCommand(new LOCTradeCommandExit, false);
}

void LOCTradeProcessUnit::onRspSettlementInfoConfirm(LOCCTPObjectBase *, LOCSettlementInfoConfirm confirm,
                                                     int errorId, QString errorMsg)
{
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到核算单确认的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspSettlementInfoConfirm;
    command->settlementInfoConfirm = confirm;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, true);
}

void LOCTradeProcessUnit::onRspQrySettlementInfo(LOCCTPObjectBase *, LOCSettlementInfo info, int errorId,
                                                 QString errorMsg)
{
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到核算单确认的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspQrySettlementInfo;
    command->settlementInfo = info;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, true);
}

void LOCTradeProcessUnit::onRspQryTradingAccount(LOCCTPObjectBase *, LOCTradingAccountModel tradingAccount,
                                                 int errorId, QString errorMsg)
{
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非运行期间收到查询账户的返回消息");
        return;
    }
    auto *command = new LOCTradeCommandRspQryTradingAccount;
    command->tradingAccount = tradingAccount;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, true);
}

void LOCTradeProcessUnit::onRspQryInvestorPosition(LOCCTPObjectBase *, QList<LOCInvestorPositionModel> positions,
                                                   int errorId, QString errorMsg)
{
    auto *command = new LOCTradeCommandRspQryInvestorPosition;
    command->positions = positions;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, true);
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
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, true);
}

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
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, true);
}

void LOCTradeProcessUnit::onRtnErrOrder(LOCCTPObjectBase *, const LOCOrderModel order, LOCRtnErrOrderType errType,
                                        int errorId, QString errorMsg)
{
    auto *command = new LOCTradeCommandOnRtnErrOrder;
    command->order = order;
    command->errType = errType;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, false);
}

void LOCTradeProcessUnit::onRtnOrderCancel(LOCCTPObjectBase *, const LOCOrderModel order)
{
    auto *command = new LOCTradeCommandOnRtnOrderCancel;
    command->order = order;
    pushCommand(command, false);
}

void LOCTradeProcessUnit::onRtnOrder(LOCCTPObjectBase *, const LOCOrderModel order,
                                     LOCOrderModelChangeType changeType)
{
    auto *command = new LOCTradeCommandOnRtnOrder;
    command->order = order;
    command->changeType = changeType;
    pushCommand(command, false);
}

void LOCTradeProcessUnit::onRtnPosition(LOCCTPObjectBase *, const LOCInvestorPositionModel position,
                                        LOCPositionModelChangeType changeType)
{
    auto *command = new LOCTradeCommandOnRtnPosition;
    command->position = position;
    command->changeType = changeType;
    pushCommand(command, false);
}

void LOCTradeProcessUnit::onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel trade)
{
    auto *command = new LOCTradeCommandOnRtnTrade;
    command->trade = trade;
    pushCommand(command, false);
}

void LOCTradeProcessUnit::onRtnErrCancel(LOCCTPObjectBase *, const LOCOrderModel order, LOCRtnErrOrderType errType,
                                         int errorId, QString errorMsg)
{
    auto *command = new LOCTradeCommandOnRtnErrCancel;
    command->order = order;
    command->errType = errType;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    pushCommand(command, false);
}

bool LOCTradeProcessUnit::dispatchAnswer(LOCTradeCommandBase *command)
{
    switch (command->commandType) {
    case LOCTradeCommandType_RspSettlementInfoConfirm:
        if (!processOnRspSettlementInfoConfirm(command))
            LOG(ERROR) << QString("LOCTradeCommandRspSettlementInfoConfirm处理失败");
        return true;
    case LOCTradeCommandType_RspQryTradingAccount:
        handOverAnswer<LOCTradeCommandReqQryTradingAccount>(
            static_cast<LOCTradeCommandRspQryTradingAccount *>(command),
            LOCTradeCommandType_ReqQryTradingAccount, QString());
        return true;
    case LOCTradeCommandType_RspQryInstrumentMarginRate: {
        auto *answer = static_cast<LOCTradeCommandRspQryInstrumentMarginRate *>(command);
        handOverAnswer<LOCTradeCommandReqQryInstrumentMarginRate>(
            answer, LOCTradeCommandType_ReqQryInstrumentMarginRate, answer->marginRate.instrumentId);
        return true;
    }
    case LOCTradeCommandType_RspQryInvestorPosition:
        handOverAnswer<LOCTradeCommandReqQryInvestorPosition>(
            static_cast<LOCTradeCommandRspQryInvestorPosition *>(command),
            LOCTradeCommandType_ReqQryInvestorPosition, QString());
        return true;
    case LOCTradeCommandType_RspQryInstrumentCommissionRate: {
        auto *answer = static_cast<LOCTradeCommandRspQryInstrumentCommissionRate *>(command);
        handOverAnswer<LOCTradeCommandReqQryInstrumentCommissionRate>(
            answer, LOCTradeCommandType_ReqQryInstrumentCommissionRate, answer->commissionRate.instrumentId);
        return true;
    }
    case LOCTradeCommandType_RspQrySettlementInfo: {
        auto *answer = static_cast<LOCTradeCommandRspQrySettlementInfo *>(command);
        if (signalsAllowed())
            emit manager->signalLOCSettlementInfoQuery(tradeID, answer->settlementInfo);
        delete answer;
        return true;
    }
    case LOCTradeCommandType_OnRtnErrOrder:
    case LOCTradeCommandType_OnRtnOrderCancel:
    case LOCTradeCommandType_OnRtnOrder:
    case LOCTradeCommandType_OnRtnPosition:
    case LOCTradeCommandType_OnRtnTrade:
    case LOCTradeCommandType_OnRtnErrCancel:
        // The books take the returns over in a later step; until then the
        // loop only frees them.
        delete command;
        return true;
    default:
        return false;
    }
}

bool LOCTradeProcessUnit::processOnRspSettlementInfoConfirm(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspSettlementInfoConfirm *>(command);
    if (answer->errorId != 0) {
        LOG(ERROR) << QString("接收到了错误的核算单确认应答");
        handOverAnswer<LOCTradeCommandReqSettlementInfoConfirm>(
            answer, LOCTradeCommandType_ReqSettlementInfoConfirm, QString());
        return false;
    }
    if (unitState != UnitState_Running) {
        LOG(DEBUG) << QString("在非登录状态接收到了核算单确认应答，不做处理");
        delete answer;
        return true;
    }
    settlementConfirmRequired = false;
    manager->notifySettlementInfoConfirmInit(tradeID, settlementInfoConfirm, false);
    handOverAnswer<LOCTradeCommandReqSettlementInfoConfirm>(answer, LOCTradeCommandType_ReqSettlementInfoConfirm,
                                                            QString());
    return true;
}

LOCTradeCommandBase *LOCTradeProcessUnit::takePendingQuery(int requestType, const QString &instrumentId)
{
    LOCTradeCommandBase *pending = m_currentProcessQueryCommand;
    if (!pending || pending->commandType != requestType)
        return nullptr;
    // An answer without an instrument (an error answer) goes to the query of
    // its type; one with an instrument only to the query of that instrument.
    if (!instrumentId.isEmpty() && bareInstrument(instrumentId) != bareInstrument(pendingInstrumentOf(pending)))
        return nullptr;
    m_currentProcessQueryCommand = nullptr;
    return pending;
}

template <class Request, class Answer>
void LOCTradeProcessUnit::handOverAnswer(Answer *answer, int requestType, const QString &instrumentId)
{
    LOCTradeCommandBase *request = takePendingQuery(requestType, instrumentId);
    if (!request) {
        delete answer;
        return;
    }
    if constexpr (std::is_base_of_v<LOCTradeCommandQueryBase<Answer>, Request>)
        static_cast<Request *>(request)->response.reset(answer);
    else
        delete answer;
    completeCommand(request, LOCTradeCommandResult_Success);
}
