#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCUnitKinds.h"
#include "util/LogManagerData.h"

#include <easylogging++.h>

#include <QTimerEvent>

namespace {

constexpr int kRefreshIntervalMs = 3000;

} // namespace

LOCTradeProcessUnit::LOCTradeProcessUnit(LOCTradeProcessManager *manager)
    : manager(manager)
    , outside(manager->unitOutside)
{
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    // Quotes are valued on the thread owning the unit object.
    connect(this, &LOCTradeProcessUnit::signalSimpleQuoteChanged, this, &LOCTradeProcessUnit::slotSimpleQuoteChanged);
    m_book.setLedger(m_ledger.shared());
}

LOCTradeProcessUnit::~LOCTradeProcessUnit()
{
    resetUnit(true);
    m_lifecycle.setReconnecting(false);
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
    // Neither the book's lock nor the logger's is taken under the login
    // texts' lock: the book logs under its lock, and a log line may read the
    // account's name.
    m_ledger.set(manager->ledgerOf(id));
    m_book.setLedger(m_ledger.shared());
    const int kind = LOCUnitKinds::kindOfServerCategory(broker.serverType);
    m_texts.setTradeId(id);
    m_texts.take(account, broker, kind != LOCCTPObjectType_None);
    if (kind == LOCCTPObjectType_None) {
        LOG(ERROR) << QString("无法处理的服务器类别:%1").arg(broker.serverType);
        return false;
    }
    m_lifecycle.setCtpObjectType(kind);
    m_pacing.setKind(kind);
    return true;
}

void LOCTradeProcessUnit::takeLoginHistory(bool loggedInBefore)
{
    m_lifecycle.setReconnecting(loggedInBefore);
}

void LOCTradeProcessUnit::forgetLoginHistory()
{
    m_lifecycle.setReconnecting(false);
}

bool LOCTradeProcessUnit::startProcessUnit()
{
    if (m_lifecycle.unitState() != UnitState_Idle) {
        LOG(INFO) << QString("无法启动，当前unit状态为%1").arg(m_lifecycle.unitState());
        return false;
    }
    if (!link.checkCTPObjectData()) {
        LOG(ERROR) << QString("CTP Object数据检查失败");
        return false;
    }
    m_lifecycle.setUnitState(UnitState_Connecting);
    m_lifecycle.setConnectRequested(true);
    m_lifecycle.setExitRequested(false);
    link.releaseCTPObject();
    if (!link.createCTPObject()) {
        LOG(ERROR) << QString("CTP Object构造失败");
        return false;
    }
    m_lifecycle.setStopRequested(false);
    m_lifecycle.setThreadPhase(ThreadPhase_RunEntered);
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
    announcer.statusChanged(statuses[state]);
}

void LOCTradeProcessUnit::askToStop()
{
    m_lifecycle.setConnectRequested(false);
    m_lifecycle.setExitRequested(true);
    stopRefreshAccountAndPositionTimer();
}

void LOCTradeProcessUnit::run()
{
    m_lifecycle.setThreadPhase(ThreadPhase_RunEntered);
    m_lifecycle.setLoginResult(0);
    notifyUnitStatus(m_lifecycle.unitState());
    if (!m_lifecycle.connectRequested()) {
        m_lifecycle.setThreadPhase(ThreadPhase_RunFinished);
        return;
    }

    const QString accountName = this->accountName();
    const auto warn = [&](const char *reconnectText, const char *firstText) {
        const QString text = QString(m_lifecycle.reconnecting() ? reconnectText : firstText).arg(accountName);
        outside.userLog(LogLevelWarning, text);
        LOG(INFO) << text;
    };

    m_lifecycle.setUnitState(UnitState_LoggingIn);
    bool loginAnswered = false;
    if (!link.connectCTPObject()) {
        warn("账号%1重连时连接失败", "账号%1连接失败");
    } else if (!link.waitCTPLogin()) {
        if (!m_lifecycle.stopping())
            warn("账号%1重连时连接超时", "账号%1连接超时");
    } else {
        loginAnswered = true;
    }

    // Stopped while logging in: the login that came meanwhile does not run.
    if (loginAnswered && !m_lifecycle.exitRequested()) {
        notifyUnitStatus(m_lifecycle.unitState());
        if (m_lifecycle.loginResult() == 1) {
            outside.userLog(LogLevelInfo, QString("用户%1登录成功").arg(accountName));
            m_lifecycle.setLoggedIn(true);
            mainLoop();
            resetUnit(false);
        } else {
            announcer.traderLog(LOCUnitKinds::loginFailureText(m_lifecycle.loginResult()));
            m_lifecycle.setUnitState(UnitState_Disconnected);
            resetUnit(false);
        }
    } else {
        m_lifecycle.setUnitState(UnitState_Disconnected);
        resetUnit(false);
    }
    notifyUnitStatus(m_lifecycle.unitState());
    m_lifecycle.setThreadPhase(ThreadPhase_RunFinished);
}

void LOCTradeProcessUnit::resetUnit(bool terminateThread)
{
    if (terminateThread) {
        const int phase = m_lifecycle.threadPhase();
        if (phase == ThreadPhase_RunEntered || phase == ThreadPhase_LoggedIn) {
            // Every wait of the thread watches stopRequested; the thread ends
            // its own cycle (its resetUnit(false)) and is waited for here.
            m_lifecycle.setStopRequested(true);
            m_lifecycle.setExitRequested(true);
            commandQueue.wake();
            waitForRunEnd();
            m_lifecycle.setThreadPhase(ThreadPhase_Stopped);
        } else if (QThread::currentThread() != this) {
            waitForRunEnd();
        }
    }
    link.releaseCTPObject();
    m_texts.clearSecrets();
    m_lifecycle.setLoggedIn(false);
    m_lifecycle.setConnectRequested(false);

    inFlight.clear();
    // Requests left behind complete with -1, so no requester waits forever;
    // answers and returns are simply freed.
    QList<LOCTradeCommandBase *> left = sender.takeWaiting();
    left.append(commandQueue.close());
    for (LOCTradeCommandBase *command : left)
        LOCUnitRequestsInFlight::completeCommand(command, LOCTradeCommandResult_UnitNotRunning);

    m_lifecycle.setExitRequested(true);
    dayKeeper.tellUntoldDay();
    sender.restartOrderSpacing();
    m_session.clear();
    m_valuation.releaseAllQuoteRegist();
    m_book.clear();
    statementKeeper.clear();
    m_lifecycle.setLoginResult(0);
    m_lifecycle.setCtpObjectType(LOCCTPObjectType_None);
    m_lifecycle.setUnitState(UnitState_Disconnected);
}

void LOCTradeProcessUnit::waitForRunEnd()
{
    wait();
    // run() ends by storing its phase; reading it back orders everything the
    // thread did before the teardown that follows (the join itself happens
    // inside Qt, where a race detector cannot see it).
    m_lifecycle.threadPhase();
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

void LOCTradeProcessUnit::mainLoop()
{
    sender.restartOrderSpacing();
    login.tellLogin();
    m_valuation.start(outside.market.status());
    // Funds answered in other currencies only (or of another day) did not
    // stop the login: they are asked again like any not taken.
    if (m_book.fundsCopy().tradingDay.isEmpty())
        followUps.figuresNotTaken(LOCStaleFigures::Funds);
    // The funds were answered before the login's lists: money may have moved
    // since, and the broker's day too (the lists after it may be of a new
    // day, or empty and tell none). The schedule holds the login's last
    // query: this first one keeps the spacing after it.
    sender.askFunds();
    // The market's day may have moved before the unit ran: the funds are
    // asked again at the growing pause until the broker's day follows.
    const int marketDay = manager->marketTradingDay();
    if (dayKeeper.startRunning(marketDay, LOCQuerySchedule::nowUs()))
        followUps.askBrokersDay(QString::number(marketDay));

    while (!m_lifecycle.stopping()) {
        sender.sendDueRequests();
        LOCTradeCommandBase *command = nullptr;
        if (!popCommand(command))
            continue;
        LOG(DEBUG) << "开始处理命令，comandType为:" << command->commandType;
        if (command->commandType == LOCTradeCommandType_Exit) {
            delete command;
            m_lifecycle.setExitRequested(true);
            m_lifecycle.setUnitState(UnitState_Disconnected);
            announcer.statusChanged(TraderStatus_Disconnected);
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
    m_valuation.takeQuote(quote);
}

void LOCTradeProcessUnit::startRefreshAccountAndPositionTimer()
{
    stopRefreshAccountAndPositionTimer();
    m_refreshTimerId = startTimer(kRefreshIntervalMs, Qt::CoarseTimer);
    if (m_refreshTimerId < 1)
        LOG(ERROR) << QString("无法启动account刷新定时器:%1").arg(m_texts.tradeID());
}

void LOCTradeProcessUnit::stopRefreshAccountAndPositionTimer()
{
    if (m_refreshTimerId > 0) {
        killTimer(m_refreshTimerId);
        m_refreshTimerId = -1;
    }
}

void LOCTradeProcessUnit::reportFunds()
{
    announcer.fundsChanged(tradingAccountCopy(), false);
}

void LOCTradeProcessUnit::reportPositions()
{
    announcer.positionsChanged(positionsCopy(), POSITION_MODEL_CHANGE_TYPE_REFRESH);
}

void LOCTradeProcessUnit::timerEvent(QTimerEvent *event)
{
    if (m_refreshTimerId <= 0 || event->timerId() != m_refreshTimerId || !m_lifecycle.loggedIn())
        return;
    m_valuation.report();
}
