#include "localctp/localmanager/LOCTradeProcessManager.h"

#include "localctp/localunit/LOCTradeCommandReqOrderAction.h"
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"
#include "localctp/localunit/LOCTradeCommandReqQryDayOrMonthSettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "localctp/localunit/LOCTradeCommandStartUnit.h"
#include "localctp/localunit/LOCTradeCommandStopUnit.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "util/SingletonHolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaType>
#include <QThread>

#include <easylogging++.h>

namespace {

int outcomeOf(int accounts, int failed)
{
    if (failed == 0)
        return 0;
    return failed < accounts ? 1 : 2;
}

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

} // namespace

LOCTradeProcessManager *LOCTradeProcessManager::instance()
{
    return SingletonHolder<LOCTradeProcessManager>::get(ExitOrder::LOCTradeProcessManagerPlace);
}

LOCTradeProcessManager::LOCTradeProcessManager()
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
}

LOCTradeProcessManager::~LOCTradeProcessManager()
{
    QList<std::shared_ptr<LOCTradeProcessUnit>> all;
    {
        std::lock_guard<std::mutex> lock(unitsMutex);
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

std::shared_ptr<LOCTradeProcessUnit> LOCTradeProcessManager::findUnit(const QString &tradeID)
{
    std::lock_guard<std::mutex> lock(unitsMutex);
    for (const auto &unit : units) {
        if (unit->tradeID == tradeID)
            return unit;
    }
    return nullptr;
}

QList<std::shared_ptr<LOCTradeProcessUnit>> LOCTradeProcessManager::unitsSnapshot()
{
    std::lock_guard<std::mutex> lock(unitsMutex);
    return units;
}

void LOCTradeProcessManager::waitWithEvents(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        const int left = int(ms - elapsed.elapsed());
        QCoreApplication::processEvents(QEventLoop::AllEvents, qMin(left, 20));
        // processEvents returns at once when nothing is queued.
        QThread::msleep(quint32(qBound(0, left, 2)));
    }
}

void LOCTradeProcessManager::stopUnit(LOCTradeProcessUnit &unit)
{
    unit.connectRequested = false;
    unit.exitRequested = true;
    if (unit.refreshTimerId > 0) {
        unit.killTimer(unit.refreshTimerId);
        unit.refreshTimerId = -1;
    }
    const int state = unit.unitState;
    if (state == LOCTradeProcessUnit::UnitState_Connecting || state == LOCTradeProcessUnit::UnitState_LoggingIn)
        return;
    if (state == LOCTradeProcessUnit::UnitState_Running)
        unit.disconnectCTPObject();
    unit.resetUnit(true);
    unit.notifyUnitStatus(unit.unitState);
}

std::shared_ptr<LOCTradeProcessUnit> LOCTradeProcessManager::createAndStartUnit(const AccountModel &account)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = adopt(new LOCTradeProcessUnit(this));
    unit->setCTPLoginInfo(account);
    if (unit->startProcessUnit())
        return unit;
    stopUnit(*unit);
    return nullptr;
}

void LOCTradeProcessManager::removeUnit(const std::shared_ptr<LOCTradeProcessUnit> &unit)
{
    std::lock_guard<std::mutex> lock(unitsMutex);
    units.removeAll(unit);
}

void LOCTradeProcessManager::startTrading(const QList<AccountModel> &accounts, LOCTradeCommandCallback callback)
{
    struct StartWaitEntry
    {
        QString tradeID;
        bool awaiting = true;
        bool settled = false;
    };
    QList<StartWaitEntry> waitList;
    QList<AccountModel> failed;

    for (const AccountModel &account : accounts) {
        const QString tradeID = QString::number(account.id);
        StartWaitEntry entry;
        entry.tradeID = tradeID;
        bool accountFailed = false;
        std::shared_ptr<LOCTradeProcessUnit> unit = findUnit(tradeID);
        if (!unit) {
            LOG(INFO) << QString("正式启动账号，登录信息为:%1").arg(account.toString());
            if (std::shared_ptr<LOCTradeProcessUnit> started = createAndStartUnit(account)) {
                std::lock_guard<std::mutex> lock(unitsMutex);
                units.append(started);
            } else {
                accountFailed = true;
            }
        } else {
            LOG(INFO) << QString("在Manager中已经存在Trader:%1").arg(account.toString());
            const int state = unit->unitState;
            if (state == LOCTradeProcessUnit::UnitState_Idle) {
                unit->setCTPLoginInfo(account);
                accountFailed = !unit->startProcessUnit();
            } else if (state >= LOCTradeProcessUnit::UnitState_Disconnecting) {
                LOG(INFO) << QString("stopProcessUnit start Trader:%1").arg(account.toString());
                stopUnit(*unit);
                const bool wasReconnecting = unit->reconnecting;
                removeUnit(unit);
                unit.reset();
                LOG(INFO) << QString("stopProcessUnit finish Trader:%1").arg(account.toString());
                LOG(INFO) << QString("startProcessUnit start Trader:%1").arg(account.toString());
                std::shared_ptr<LOCTradeProcessUnit> replacement = adopt(new LOCTradeProcessUnit(this));
                replacement->reconnecting = wasReconnecting;
                replacement->setCTPLoginInfo(account);
                if (replacement->startProcessUnit()) {
                    std::lock_guard<std::mutex> lock(unitsMutex);
                    units.append(replacement);
                } else {
                    stopUnit(*replacement);
                    accountFailed = true;
                }
                LOG(INFO) << QString("startProcessUnit finish Trader:%1").arg(account.toString());
            }
        }
        if (accountFailed) {
            failed.append(account);
            entry.awaiting = false;
        }
        waitList.append(entry);
        waitWithEvents(startSpacingMs);
    }

    if (!waitList.isEmpty()) {
        QElapsedTimer elapsed;
        elapsed.start();
        forever {
            bool pending = false;
            {
                std::lock_guard<std::mutex> lock(unitsMutex);
                for (StartWaitEntry &entry : waitList) {
                    if (!entry.awaiting || entry.settled)
                        continue;
                    for (const auto &unit : units) {
                        if (unit->tradeID != entry.tradeID)
                            continue;
                        const int state = unit->unitState;
                        if (state == LOCTradeProcessUnit::UnitState_Connecting
                            || state == LOCTradeProcessUnit::UnitState_LoggingIn
                            || state == LOCTradeProcessUnit::UnitState_Disconnecting)
                            pending = true;
                        else
                            entry.settled = true;
                    }
                }
            }
            if (!pending || elapsed.elapsed() > startSettleLimitMs)
                break;
            waitWithEvents(startSpacingMs);
        }
    }
    reportOutcome<LOCTradeCommandStartUnit>(accounts, failed, callback);
}

void LOCTradeProcessManager::stopTrading(const QList<AccountModel> &accounts, LOCTradeCommandCallback callback)
{
    LOG(INFO) << QString("\t开始");
    QList<AccountModel> failed;
    for (const AccountModel &account : accounts) {
        std::shared_ptr<LOCTradeProcessUnit> unit = findUnit(QString::number(account.id));
        if (!unit)
            continue;
        const int state = unit->unitState;
        if (state == LOCTradeProcessUnit::UnitState_Connecting || state == LOCTradeProcessUnit::UnitState_LoggingIn) {
            failed.append(account);
            continue;
        }
        if (state != LOCTradeProcessUnit::UnitState_Running)
            continue;
        LOG(INFO) << QString("实际停止账户:%1，unit status;%2").arg(account.id).arg(state);
        stopUnit(*unit);
        unit->reconnecting = false;
        bool stopped = false;
        for (int poll = 0; poll < stopPolls && !stopped; ++poll) {
            waitWithEvents(stopPollMs);
            const int now = unit->unitState;
            stopped = now == LOCTradeProcessUnit::UnitState_Idle
                      || now == LOCTradeProcessUnit::UnitState_Disconnecting
                      || now == LOCTradeProcessUnit::UnitState_Disconnected;
        }
        if (!stopped)
            failed.append(account);
    }
    reportOutcome<LOCTradeCommandStopUnit>(accounts, failed, callback);
}

bool LOCTradeProcessManager::stopAllUnits()
{
    // The stop steps run outside the list lock: an adapter's disconnect
    // processes events, and an event handler may look a unit up.
    const QList<std::shared_ptr<LOCTradeProcessUnit>> all = unitsSnapshot();
    bool allRemoved = true;
    for (int i = all.size() - 1; i >= 0; --i) {
        const std::shared_ptr<LOCTradeProcessUnit> &unit = all.at(i);
        stopUnit(*unit);
        const int state = unit->unitState;
        if (state == LOCTradeProcessUnit::UnitState_Connecting || state == LOCTradeProcessUnit::UnitState_LoggingIn) {
            allRemoved = false;
            continue;
        }
        removeUnit(unit);
    }
    return allRemoved;
}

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
    const int state = unit->unitState;
    if (state != LOCTradeProcessUnit::UnitState_Running) {
        LOG(ERROR) << QString("process unit的当前状态错误:%1   tradeID：%2").arg(state).arg(tradeID);
        LOCCallbackWrapper::refuse<Command>(LOCTradeCommandResult_UnitNotRunning, callback);
        return nullptr;
    }
    return unit;
}

void LOCTradeProcessManager::reqOrderInsert(const QString &tradeID, const QString &instrumentID,
                                            LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                            double price, int volume, int orderRef,
                                            LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge,
                                            LOCTradeCommandCallback callback)
{
    const int dot = instrumentID.indexOf('.');
    const QString sent = dot < 0 ? instrumentID : instrumentID.left(dot);
    if (auto unit = runningUnitOr<LOCTradeCommandReqOrderInsert>(tradeID, callback))
        unit->reqOrderInsert(sent, direction, offset, price, volume, orderRef, priceType, hedge,
                             std::move(callback));
}

void LOCTradeProcessManager::reqOrderAction(const QString &tradeID, const QString &orderKey,
                                            LOCTradeCommandCallback callback)
{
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
