#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCUnitKinds.h"
#include "manager/market/MarketManager.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <QTimerEvent>

namespace {

constexpr int kRefreshIntervalMs = 3000;

} // namespace

LOCTradeProcessUnit::LOCTradeProcessUnit(LOCTradeProcessManager *manager)
    : LOCUnitBrokerReceiver(*this)
    , manager(manager)
{
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    // Quotes are valued on the thread owning the unit object.
    connect(this, &LOCTradeProcessUnit::signalSimpleQuoteChanged, this, &LOCTradeProcessUnit::slotSimpleQuoteChanged);
}

LOCTradeProcessUnit::~LOCTradeProcessUnit()
{
    resetUnit(true);
    reconnecting = false;
}

bool LOCTradeProcessUnit::setCTPLoginInfo(const AccountModel &account)
{
    if (account.brokerId <= 0)
        return true;
    const BrokerModel broker = LOCBrokerDirectory::find(account.brokerId);
    if (broker.id <= 0) {
        LOG(ERROR) << QString("无法获得对应的broker信息:%1").arg(account.brokerId);
        return false;
    }
    const QString id = QString::number(account.id);
    // Neither the book's lock nor the logger's is taken under
    // loginDataMutex: the book logs under its lock, and a log line may read
    // the account's name.
    book.setLedger(manager->ledgerOf(id));
    const int kind = LOCUnitKinds::kindOfServerCategory(broker.serverType);
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        brokerModel = broker;
        accountModel = account;
        if (tradeID != id)
            tradeID = id;
        if (kind != LOCCTPObjectType_None) {
            ctpObjectType = kind;
            loginWaitMs = LOCUnitKinds::loginWaitMsOf(kind);
            orderInsertIntervalMs = LOCUnitKinds::orderInsertIntervalOf(kind);
            queryIntervalMs = LOCUnitKinds::queryIntervalOf(kind);
            userId = account.accountName;
            password = account.password;
            appId = account.appId;
            authCode = account.authCode;
            userProductInfo = account.productInfo;
            brokerCode = broker.brokerCode;
            tradeFronts = broker.tradeAddresses;
        }
    }
    if (kind == LOCCTPObjectType_None) {
        LOG(ERROR) << QString("无法处理的服务器类别:%1").arg(broker.serverType);
        return false;
    }
    return true;
}

bool LOCTradeProcessUnit::startProcessUnit()
{
    if (unitState != UnitState_Idle) {
        LOG(INFO) << QString("无法启动，当前unit状态为%1").arg(unitState.load());
        return false;
    }
    if (!link.checkCTPObjectData()) {
        LOG(ERROR) << QString("CTP Object数据检查失败");
        return false;
    }
    unitState = UnitState_Connecting;
    connectRequested = true;
    exitRequested = false;
    link.releaseCTPObject();
    if (!link.createCTPObject()) {
        LOG(ERROR) << QString("CTP Object构造失败");
        return false;
    }
    stopRequested = false;
    threadPhase = ThreadPhase_RunEntered;
    startRefreshAccountAndPositionTimer();
    start(QThread::InheritPriority);
    return true;
}

void LOCTradeProcessUnit::notifyUnitStatus(int state)
{
    static const TraderStatus statuses[] = {
        TraderStatus_NotConnected, TraderStatus_Connecting, TraderStatus_LoggingIn,
        TraderStatus_Normal,       TraderStatus_Disconnecting, TraderStatus_Disconnected,
    };
    if (state < 0 || state > UnitState_Disconnected)
        return;
    manager->notifyTraderStatusChanged(tradeID, statuses[state]);
}

bool LOCTradeProcessUnit::signalsAllowed() const
{
    return manager->signalsEnabled.load();
}

void LOCTradeProcessUnit::run()
{
    threadPhase = ThreadPhase_RunEntered;
    loginResult = 0;
    notifyUnitStatus(unitState);
    if (!connectRequested) {
        threadPhase = ThreadPhase_RunFinished;
        return;
    }

    const QString accountName = this->accountName();
    const auto warn = [&](const char *reconnectText, const char *firstText) {
        const QString text = QString(reconnecting ? reconnectText : firstText).arg(accountName);
        LogManager::instance()->addLog(LogLevelWarning, text);
        LOG(INFO) << text;
    };

    unitState = UnitState_LoggingIn;
    bool loginAnswered = false;
    if (!link.connectCTPObject()) {
        warn("账号%1重连时连接失败", "账号%1连接失败");
    } else if (!link.waitCTPLogin()) {
        if (!stopRequested && !exitRequested)
            warn("账号%1重连时连接超时", "账号%1连接超时");
    } else {
        loginAnswered = true;
    }

    // Stopped while logging in: the login that came meanwhile does not run.
    if (loginAnswered && !exitRequested) {
        notifyUnitStatus(unitState);
        if (loginResult == 1) {
            LogManager::instance()->addLog(LogLevelInfo, QString("用户%1登录成功").arg(accountName));
            loggedIn = true;
            mainLoop();
            resetUnit(false);
        } else {
            if (signalsAllowed())
                emit manager->signalLOCTraderLog(tradeID, LOCUnitKinds::loginFailureText(loginResult));
            unitState = UnitState_Disconnected;
            resetUnit(false);
        }
    } else {
        unitState = UnitState_Disconnected;
        resetUnit(false);
    }
    notifyUnitStatus(unitState);
    threadPhase = ThreadPhase_RunFinished;
}

void LOCTradeProcessUnit::resetUnit(bool terminateThread)
{
    if (terminateThread) {
        const int phase = threadPhase;
        if (phase == ThreadPhase_RunEntered || phase == ThreadPhase_LoggedIn) {
            // Every wait of the thread watches stopRequested; the thread ends
            // its own cycle (its resetUnit(false)) and is waited for here.
            stopRequested = true;
            exitRequested = true;
            commandQueue.wake();
            waitForRunEnd();
            threadPhase = ThreadPhase_Stopped;
        } else if (QThread::currentThread() != this) {
            waitForRunEnd();
        }
    }
    link.releaseCTPObject();
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        userId.clear();
        password.clear();
        brokerCode.clear();
        authCode.clear();
        appId.clear();
        userProductInfo.clear();
        tradeFronts.clear();
        brokerModel = BrokerModel();
    }
    loggedIn = false;
    connectRequested = false;

    inFlight.clear();
    // Requests left behind complete with -1, so no requester waits forever;
    // answers and returns are simply freed.
    QList<LOCTradeCommandBase *> left = sender.takeWaiting();
    left.append(commandQueue.close());
    for (LOCTradeCommandBase *command : left)
        LOCUnitRequestsInFlight::completeCommand(command, LOCTradeCommandResult_UnitNotRunning);

    exitRequested = true;
    dayKeeper.tellUntoldDay();
    sender.lastOrderRequestUs = -1;
    sessionId = 0;
    frontId = 0;
    maxOrderRef = 0;
    valuation.releaseAllQuoteRegist();
    book.clear();
    settlementContent.clear();
    loginResult = 0;
    ctpObjectType = LOCCTPObjectType_None;
    unitState = UnitState_Disconnected;
}

void LOCTradeProcessUnit::waitForRunEnd()
{
    wait();
    // run() ends by storing its phase; reading it back orders everything the
    // thread did before the teardown that follows (the join itself happens
    // inside Qt, where a race detector cannot see it).
    threadPhase.load();
}

QString LOCTradeProcessUnit::accountName() const
{
    std::lock_guard<std::mutex> lock(loginDataMutex);
    return accountModel.accountName;
}

bool LOCTradeProcessUnit::pushCommand(LOCTradeCommandBase *command, bool front)
{
    if (commandQueue.push(command, front))
        return true;
    LOCUnitRequestsInFlight::completeCommand(command, LOCTradeCommandResult_UnitNotRunning);
    return false;
}

bool LOCTradeProcessUnit::popCommand(LOCTradeCommandBase *&out)
{
    return commandQueue.pop(out, sender.commandWait());
}

QList<LOCTradeCommandBase *> LOCTradeProcessUnit::pendingCommands() const
{
    return commandQueue.snapshot();
}

QString LOCTradeProcessUnit::orderKeyOf(int orderRef) const
{
    return orderKeyPrefix + LOCUnitRequestSender::referenceOf(orderRef);
}

void LOCTradeProcessUnit::mainLoop()
{
    sender.lastOrderRequestUs = -1;
    login.tellLogin();
    valuation.start(MarketManager::instance()->getStatus());
    // Funds answered in other currencies only (or of another day) did not
    // stop the login: they are asked again like any not taken.
    if (book.fundsCopy().tradingDay.isEmpty())
        followUps.figuresNotTaken(LOCStaleFigures::Funds);
    // The funds were answered before the login's lists: money may have moved
    // since, and the broker's day too (the lists after it may be of a new
    // day, or empty and tell none). The schedule holds the login's last
    // query: this first one keeps the spacing after it.
    sender.waitingQueries.markFunds(LOCQuerySchedule::nowUs());
    // The market's day may have moved before the unit ran: the funds are
    // asked again at the growing pause until the broker's day follows.
    const int marketDay = manager->marketTradingDay();
    if (dayKeeper.startRunning(marketDay, LOCQuerySchedule::nowUs()))
        followUps.askBrokersDay(QString::number(marketDay));

    while (!exitRequested && !stopRequested) {
        sender.sendDueRequests();
        LOCTradeCommandBase *command = nullptr;
        if (!popCommand(command))
            continue;
        LOG(DEBUG) << "开始处理命令，comandType为:" << command->commandType;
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

void LOCTradeProcessUnit::routeCommand(LOCTradeCommandBase *command)
{
    // A request joins its lane; answers, returns and a change of the day
    // have their own dispatch; anything else is skipped.
    if (!sender.takeRequest(command) && !answers.dispatch(command) && !returns.dispatch(command)
        && !dayKeeper.dispatch(command))
        delete command;
}

void LOCTradeProcessUnit::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    emit signalSimpleQuoteChanged(quote);
}

void LOCTradeProcessUnit::slotSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    valuation.takeQuote(quote);
}

void LOCTradeProcessUnit::startRefreshAccountAndPositionTimer()
{
    if (refreshTimerId > 0) {
        killTimer(refreshTimerId);
        refreshTimerId = -1;
    }
    refreshTimerId = startTimer(kRefreshIntervalMs, Qt::CoarseTimer);
    if (refreshTimerId < 1)
        LOG(ERROR) << QString("无法启动account刷新定时器:%1").arg(tradeID);
}

void LOCTradeProcessUnit::reportFunds()
{
    manager->notifyTraderAccountChanged(tradeID, tradingAccountCopy(), false);
}

void LOCTradeProcessUnit::reportPositions()
{
    if (signalsAllowed())
        emit manager->signalLOCTraderPositionChanged(tradeID, positionsCopy(), POSITION_MODEL_CHANGE_TYPE_REFRESH);
}

void LOCTradeProcessUnit::timerEvent(QTimerEvent *event)
{
    if (refreshTimerId <= 0 || event->timerId() != refreshTimerId || !loggedIn)
        return;
    valuation.report();
}
