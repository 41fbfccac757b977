#include "localctp/localunit/LOCUnitReturns.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrderCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnPosition.h"
#include "localctp/localunit/LOCTradeCommandOnRtnTrade.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "model/PriceText.h"
#include "util/LogManager.h"

#include <easylogging++.h>

namespace {

// The user log's record of a refused order or cancellation.
QString orderErrorRecord(const char *text, const QString &accountName, const LOCOrderModel &order,
                         const QString &errorMsg)
{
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

LOCUnitReturns::LOCUnitReturns(LOCTradeProcessUnit &unit)
    : unit(unit)
{
}

bool LOCUnitReturns::dispatch(LOCTradeCommandBase *command)
{
    using Process = bool (LOCUnitReturns::*)(LOCTradeCommandBase *);
    struct Entry
    {
        int type;
        Process operation;
        const char *failureText;
    };
    static const Entry table[] = {
        {LOCTradeCommandType_OnRtnErrOrder, &LOCUnitReturns::processOnRtnErrOrder, "LOCTradeCommandOnRtnErrOrder处理失败"},
        {LOCTradeCommandType_OnRtnOrderCancel, &LOCUnitReturns::processOnRtnOrderCancel,
         "LOCTradeCommandOnRtnOrderCancel处理失败"},
        {LOCTradeCommandType_OnRtnOrder, &LOCUnitReturns::processOnRtnOrder, "LOCTradeCommandOnRtnOrder处理失败"},
        {LOCTradeCommandType_OnRtnPosition, &LOCUnitReturns::processOnRtnPosition, "LOCTradeCommandOnRtnPosition处理失败"},
        {LOCTradeCommandType_OnRtnTrade, &LOCUnitReturns::processOnRtnTrade, "LOCTradeCommandOnRtnTrade处理失败"},
        {LOCTradeCommandType_OnRtnErrCancel, &LOCUnitReturns::processOnRtnErrCancel,
         "LOCTradeCommandOnRtnErrCancel处理失败"},
    };
    for (const Entry &entry : table) {
        if (entry.type != command->commandType)
            continue;
        if (!(this->*entry.operation)(command))
            LOG(ERROR) << QString(entry.failureText);
        delete command;
        return true;
    }
    return false;
}

void LOCUnitReturns::revalueOptionPosition(const QString &instrumentId)
{
    if (unit.valuation.revaluePosition(instrumentId, true)) {
        unit.valuation.positionsDirty = true;
        unit.valuation.recalculateTradingAccount();
    }
}

void LOCUnitReturns::queryPositionOf(const QString &instrumentId)
{
    if (unit.gateway.queryLane.markPosition(instrumentId, LOCQuerySchedule::nowUs()))
        LOG(DEBUG) << QString("开始添加LOCTradeCommandReqQryInvestorPosition命令");
    else
        LOG(INFO) << QString("无需添加持仓%1的查询（保证金）命令").arg(instrumentId);
}

void LOCUnitReturns::addReturnedPosition(const LOCInvestorPositionModel &position)
{
    unit.book.addPosition(position);
    unit.valuation.recalculateTradingAccount();
    revalueOptionPosition(position.instrumentId);
    unit.valuation.updateQuoteRegist();
    if (unit.signalsAllowed())
        emit unit.manager->signalLOCTraderPositionChanged(unit.tradeID, {position}, POSITION_MODEL_CHANGE_TYPE_ADD);
    queryPositionOf(position.instrumentId);
}

void LOCUnitReturns::mergeReturnedPosition(const LOCInvestorPositionModel &position, int index)
{
    unit.book.mergePosition(position, index);
    revalueOptionPosition(position.instrumentId);
    unit.valuation.updateQuoteRegist();
    // Reported at once: the query that brings the broker's margin waits its
    // turn among the account's queries, a second or more, and the volumes a
    // fill moved must not wait for it.
    if (unit.signalsAllowed()) {
        const LOCInvestorPositionModel merged = LOCAccountBook::Locked(unit.book)->positions.at(index);
        emit unit.manager->signalLOCTraderPositionChanged(unit.tradeID, {merged}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
    }
    queryPositionOf(position.instrumentId);
}

void LOCUnitReturns::removePositionAt(int index)
{
    const LOCInvestorPositionModel removed = unit.book.removePositionAt(index);
    unit.valuation.positionsDirty = true;
    unit.valuation.recalculateTradingAccount();
    unit.valuation.updateQuoteRegist();
    if (unit.signalsAllowed())
        emit unit.manager->signalLOCTraderPositionChanged(unit.tradeID, {removed}, POSITION_MODEL_CHANGE_TYPE_DELETE);
}

bool LOCUnitReturns::processOnRtnPosition(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnPosition *>(command);
    const LOCInvestorPositionModel &position = rtn->position;
    const int index = unit.book.positionIndexOf(position.instrumentId, position.direction);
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
    default:
        return true;
    }
    mergeReturnedPosition(position, index);
    return true;
}

bool LOCUnitReturns::processOnRtnOrder(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnOrder *>(command);
    LOCOrderModel order = rtn->order;
    order.status = LOCAccountBook::derivedOrderStatus(order);
    // A key the book holds already is updated whatever the return calls
    // itself: one entry per key. What is announced is the order as booked.
    LOCOrderModel booked;
    switch (unit.book.takeOrderReport(order, LOCAccountBook::Report_AddUnknown | LOCAccountBook::Report_TakePrice,
                                 &booked)) {
    case LOCAccountBook::OrderReport_Priced:
        unit.manager->notifyTraderOrderUpdate(unit.tradeID, booked, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        return true;
    case LOCAccountBook::OrderReport_Updated:
        unit.followUps.noteMoneyMoved();
        unit.manager->notifyTraderOrderUpdate(unit.tradeID, booked, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        return true;
    case LOCAccountBook::OrderReport_Added:
        if (rtn->changeType != LOCOrderModelChangeType_New)
            LOG(ERROR) << QString("无法找到原有的ordermodel:%1.改为添加操作").arg(order.orderKey);
        unit.followUps.noteMoneyMoved();
        unit.manager->notifyTraderOrderUpdate(unit.tradeID, booked, ORDER_MODEL_CHANGE_TYPE_ADD);
        return true;
    default:
        return true;
    }
}

bool LOCUnitReturns::processOnRtnTrade(LOCTradeCommandBase *command)
{
    const LOCTradeModel &trade = static_cast<LOCTradeCommandOnRtnTrade *>(command)->trade;
    if (!unit.book.takeFill(trade)) {
        LOG(ERROR) << QString("在tradeMap中已经存在tradeID为%1的成交记录").arg(trade.tradeIdOfFill);
        return true;
    }
    if (unit.signalsAllowed())
        emit unit.manager->signalLOCTraderTrade(unit.tradeID, trade);
    if (unit.unitState != LOCTradeProcessUnit::UnitState_Running) {
        LOG(ERROR) << QString("收到了未登录成功的成交数据，退出本次处理:%1").arg(unit.unitState.load());
        return false;
    }
    unit.followUps.noteMoneyMoved();
    return true;
}

bool LOCUnitReturns::processOnRtnErrOrder(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnErrOrder *>(command);
    if (unit.unitState != LOCTradeProcessUnit::UnitState_Running) {
        LOG(DEBUG) << QString("在非登录状态接收到了报单错误:%1").arg(unit.unitState.load());
        return false;
    }
    const QString accountName = unit.accountName();
    const LOCOrderModel &order = rtn->order;
    const QString record = orderErrorRecord("账号%1的下单发生错误(CTP报单)。%2 %3 %4 %5 %6。%7", accountName, order,
                                            rtn->errorMsg);
    switch (rtn->errType) {
    case LOCRtnErrOrderType_RtnOrder: {
        LOCOrderModel reported = order;
        const LOCAccountBook::OrderReport report = unit.book.takeOrderReport(order, LOCAccountBook::Report_AddUnknown, &reported);
        if (report == LOCAccountBook::OrderReport_Stale)
            return true;
        if (report == LOCAccountBook::OrderReport_Added)
            LOG(ERROR) << QString("无法找到对应的order进行取消设定,orderid=%1").arg(order.orderKey);
        LogManager::instance()->addLog(LogLevelError, record);
        unit.followUps.noteMoneyMoved();
        if (unit.signalsAllowed())
            emit unit.manager->signalLOCTraderOrderError(unit.tradeID, LOCRtnErrOrderType_RtnOrder, rtn->errorId,
                                                    rtn->errorMsg, reported);
        break;
    }
    case LOCRtnErrOrderType_RspOrderInsert:
    case LOCRtnErrOrderType_ErrRtnOrderInsert:
        LogManager::instance()->addLog(LogLevelError, record);
        unit.manager->notifyTraderOrderError(unit.tradeID, rtn->errType, rtn->errorId, rtn->errorMsg, order);
        break;
    default:
        break;
    }
    return true;
}

bool LOCUnitReturns::processOnRtnOrderCancel(LOCTradeCommandBase *command)
{
    const LOCOrderModel &order = static_cast<LOCTradeCommandOnRtnOrderCancel *>(command)->order;
    LOCOrderModel merged;
    const LOCAccountBook::OrderReport report = unit.book.takeOrderReport(order, LOCAccountBook::Report_KnownOnly, &merged);
    if (report == LOCAccountBook::OrderReport_Unknown) {
        LOG(ERROR) << QString("无法找到取消的挂单数据:%1").arg(order.orderKey);
        return false;
    }
    if (report == LOCAccountBook::OrderReport_Stale)
        return true;
    unit.followUps.noteMoneyMoved();
    if (unit.signalsAllowed())
        emit unit.manager->signalLOCTraderOrderAction(unit.tradeID, merged);
    return true;
}

bool LOCUnitReturns::processOnRtnErrCancel(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnErrCancel *>(command);
    unit.followUps.followCancelRefusal(rtn->errorId, rtn->errorMsg);
    if (!unit.book.hasOrder(rtn->order.orderKey)) {
        LOG(ERROR) << QString("无法找到取消操作失败的挂单数据:%1").arg(rtn->order.orderKey);
        return false;
    }
    const QString accountName = unit.accountName();
    LogManager::instance()->addLog(
        LogLevelError,
        orderErrorRecord("账号%1的撤单发生错误(CTP报单)。%2 %3 %4 %5 %6。%7", accountName, rtn->order, rtn->errorMsg));
    unit.manager->notifyTraderOrderError(unit.tradeID, rtn->errType, rtn->errorId, rtn->errorMsg, rtn->order);
    return true;
}
