#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/localunit/LOCCTPObjectBase.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/UnsharedCopy.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <chrono>

namespace {

struct KindInfo
{
    int loginWaitMs;
    int orderInsertIntervalMs;
    int queryIntervalMs;
    bool needsAppIdAndAuthCode;
    const char *checkFailedText;
};

// Index = kind; kind 0 has no entry of its own.
const KindInfo kKinds[] = {
    {0, 0, 0, false, "CTP Object类型未定，无法检查"},
    {60000, 50, 100, false, "Velkranto数据检查错误"},
    {60000, 300, 1200, true, "券商数据检查错误"},
    {60000, 300, 1200, true, "融航数据检查错误"},
    {60000, 300, 1200, false, "杰宜斯数据检查错误"},
    {60000, 300, 300, false, "创易达数据检查错误"},
    {60000, 200, 400, true, "文华数据检查错误"},
    {15000, 50, 100, false, "Velkranto外盘数据检查错误"},
};

constexpr int kKindCount = LOCCTPObjectType_KivOuter;

bool knownKind(int kind)
{
    return kind >= 1 && kind <= kKindCount;
}

// The login wait is cut into slices so that a stop request ends it promptly.
constexpr int kLoginWaitSliceMs = 50;

} // namespace

int LOCTradeProcessUnit::kindOfServerCategory(const QString &serverCategory)
{
    static const QList<QPair<QString, int>> categories = {
        {"VKT", LOCCTPObjectType_Kiv},       {"VKTSIM", LOCCTPObjectType_Kiv},
        {"QS", LOCCTPObjectType_QuanShang},  {"RH", LOCCTPObjectType_RongHang},
        {"JYS", LOCCTPObjectType_JieYiSi},   {"CYD", LOCCTPObjectType_CYD},
        {"WH", LOCCTPObjectType_WenHua},     {"VKTOUT", LOCCTPObjectType_KivOuter},
    };
    for (const auto &entry : categories) {
        if (entry.first == serverCategory)
            return entry.second;
    }
    return LOCCTPObjectType_None;
}

int LOCTradeProcessUnit::loginWaitMsOf(int kind)
{
    return knownKind(kind) ? kKinds[kind].loginWaitMs : 0;
}

int LOCTradeProcessUnit::orderInsertIntervalOf(int kind)
{
    return knownKind(kind) ? kKinds[kind].orderInsertIntervalMs : 0;
}

int LOCTradeProcessUnit::queryIntervalOf(int kind)
{
    return knownKind(kind) ? kKinds[kind].queryIntervalMs : 0;
}

bool LOCTradeProcessUnit::settlementConfirmRequiredFor(int kind, const LOCSettlementInfoConfirm &confirm,
                                                       const QString &settlementContent, int tradingDay)
{
    if (kind == LOCCTPObjectType_Kiv || kind == LOCCTPObjectType_KivOuter)
        return true;
    if (confirm.confirmDate.isEmpty())
        return true;
    if (settlementContent.isEmpty())
        return false;
    // Without the account's day no confirmation is known to be today's: an
    // order the broker would refuse is not sent.
    if (tradingDay <= 0)
        return true;
    // An unreadable confirmation date reads 0.
    return confirm.confirmDate.toLongLong() < tradingDay;
}

QString LOCTradeProcessUnit::loginFailureText(int loginResult)
{
    switch (loginResult) {
    case 2:
        return QString("登陆失败：连接服务器失败");
    case 3:
        return QString("登陆失败：认证失败");
    case 4:
        return QString("登陆失败：不合法的登录");
    case LOCLoginAccountInfo::SettlementFailed:
        return QString("登陆失败：核算单确认失败");
    case 6:
    case 7:
    case 8:
    case 9:
    case LOCLoginAccountInfo::AccountDataFailed:
        return QString("登陆失败：账户数据获取失败");
    case 10:
        return QString("登陆失败：用户要求退出");
    default:
        return QString("登陆失败：未知");
    }
}

LOCTradeProcessUnit::LOCTradeProcessUnit(LOCTradeProcessManager *manager)
    : manager(manager)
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
    std::lock_guard<std::mutex> lock(loginDataMutex);
    brokerModel = broker;
    accountModel = account;
    const QString id = QString::number(account.id);
    if (tradeID != id)
        tradeID = id;
    book.setLedger(manager->ledgerOf(tradeID));
    const int kind = kindOfServerCategory(broker.serverType);
    if (kind == LOCCTPObjectType_None) {
        LOG(ERROR) << QString("无法处理的服务器类别:%1").arg(broker.serverType);
        return false;
    }
    ctpObjectType = kind;
    loginWaitMs = loginWaitMsOf(kind);
    orderInsertIntervalMs = orderInsertIntervalOf(kind);
    queryIntervalMs = queryIntervalOf(kind);
    userId = account.accountName;
    password = account.password;
    appId = account.appId;
    authCode = account.authCode;
    userProductInfo = account.productInfo;
    brokerCode = broker.brokerCode;
    tradeFronts = broker.tradeAddresses;
    return true;
}

bool LOCTradeProcessUnit::startProcessUnit()
{
    if (unitState != UnitState_Idle) {
        LOG(INFO) << QString("无法启动，当前unit状态为%1").arg(unitState.load());
        return false;
    }
    if (!checkCTPObjectData()) {
        LOG(ERROR) << QString("CTP Object数据检查失败");
        return false;
    }
    unitState = UnitState_Connecting;
    connectRequested = true;
    exitRequested = false;
    releaseCTPObject();
    if (!createCTPObject()) {
        LOG(ERROR) << QString("CTP Object构造失败");
        return false;
    }
    stopRequested = false;
    threadPhase = ThreadPhase_RunEntered;
    startRefreshAccountAndPositionTimer();
    start(QThread::InheritPriority);
    return true;
}

bool LOCTradeProcessUnit::checkCTPObjectData()
{
    const int kind = ctpObjectType;
    if (!knownKind(kind)) {
        LOG(ERROR) << QString(kKinds[0].checkFailedText);
        return false;
    }
    std::lock_guard<std::mutex> lock(loginDataMutex);
    bool complete = !brokerCode.isEmpty() && !userId.isEmpty() && !password.isEmpty();
    if (kKinds[kind].needsAppIdAndAuthCode)
        complete = complete && !appId.isEmpty() && !authCode.isEmpty();
    if (!complete)
        LOG(ERROR) << QString(kKinds[kind].checkFailedText);
    return complete;
}

bool LOCTradeProcessUnit::createCTPObject()
{
    const int kind = ctpObjectType;
    if (!knownKind(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法构造");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter(LOCCTPObjectFactory::create(kind, this));
    if (!adapter)
        return false;
    // The login's queries keep the unit's schedule.
    adapter->setQuerySchedule(querySchedule);
    book.accountLedger().setFillDates(adapter->fillDates());
    std::lock_guard<std::mutex> lock(unitMutex);
    ctpObjects[kind - 1] = std::move(adapter);
    return true;
}

void LOCTradeProcessUnit::releaseCTPObject()
{
    std::shared_ptr<LOCCTPObjectBase> released[kKindCount];
    {
        std::lock_guard<std::mutex> lock(unitMutex);
        for (int i = 0; i < kKindCount; ++i) {
            if (ctpObjects[i]) {
                ctpObjects[i]->setTraderCallback(nullptr);
                released[i] = std::move(ctpObjects[i]);
            }
        }
    }
    // Dropped outside the lock: the last reference deletes the adapter,
    // which waits for its API threads.
}

std::shared_ptr<LOCCTPObjectBase> LOCTradeProcessUnit::currentCTPObject() const
{
    const int kind = ctpObjectType;
    if (!knownKind(kind))
        return nullptr;
    std::lock_guard<std::mutex> lock(unitMutex);
    return ctpObjects[kind - 1];
}

bool LOCTradeProcessUnit::connectCTPObject()
{
    if (!knownKind(ctpObjectType)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法连接");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject();
    if (!adapter)
        return false;
    configureQuerySchedule();
    QString broker, user, pass, app, auth, productInfo;
    QStringList fronts;
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        broker = brokerCode;
        user = userId;
        pass = password;
        app = appId;
        auth = authCode;
        productInfo = userProductInfo;
        fronts = tradeFronts;
    }
    return adapter->reqConnect(broker, user, pass, app, auth, productInfo, fronts);
}

bool LOCTradeProcessUnit::waitCTPLogin()
{
    const int kind = ctpObjectType;
    if (!knownKind(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject();
    if (!adapter)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(loginWaitMs.load());
    // A stop asked during the login holds: the wait ends, and with the
    // adapter's release the login.
    while (!stopRequested && !exitRequested) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        if (adapter->waitLoginResult(int(std::min<qint64>(left, kLoginWaitSliceMs))))
            return true;
    }
    return false;
}

bool LOCTradeProcessUnit::disconnectCTPObject()
{
    if (!knownKind(ctpObjectType)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return false;
    }
    // Called outside the lock: disconnect may wait for the adapter's
    // login thread while processing this thread's events.
    if (std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject())
        adapter->disconnect();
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

int LOCTradeProcessUnit::getQueryInterval()
{
    const int kind = ctpObjectType;
    if (!knownKind(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return -1;
    }
    return queryIntervalMs;
}

int LOCTradeProcessUnit::getOrderInsertInterval()
{
    const int kind = ctpObjectType;
    if (!knownKind(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return -1;
    }
    return orderInsertIntervalMs;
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

    QString accountName;
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        accountName = accountModel.accountName;
    }
    const auto warn = [&](const char *reconnectText, const char *firstText) {
        const QString text = QString(reconnecting ? reconnectText : firstText).arg(accountName);
        LogManager::instance()->addLog(LogLevelWarning, text);
        LOG(INFO) << text;
    };

    unitState = UnitState_LoggingIn;
    bool loginAnswered = false;
    if (!connectCTPObject()) {
        warn("账号%1重连时连接失败", "账号%1连接失败");
    } else if (!waitCTPLogin()) {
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
                emit manager->signalLOCTraderLog(tradeID, loginFailureText(loginResult));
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
    releaseCTPObject();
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

    for (LOCTradeCommandBase **slot : {&m_currentProcessQueryCommand, &m_pendingConfirmCommand}) {
        if (LOCTradeCommandBase *pending = *slot) {
            *slot = nullptr;
            completeCommand(pending, LOCTradeCommandResult_UnitNotRunning);
        }
    }
    // Requests left behind complete with -1, so no requester waits forever;
    // answers and returns are simply freed.
    QList<LOCTradeCommandBase *> left = queryLane.clear();
    left.append(QList<LOCTradeCommandBase *>(heldOrders.begin(), heldOrders.end()));
    heldOrders.clear();
    left.append(commandQueue.close());
    for (LOCTradeCommandBase *command : left)
        completeCommand(command, LOCTradeCommandResult_UnitNotRunning);

    exitRequested = true;
    lastOrderRequestUs = -1;
    sessionId = 0;
    frontId = 0;
    maxOrderRef = 0;
    releaseAllQuoteRegist();
    clearBooks();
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

void LOCTradeProcessUnit::clearBooks()
{
    book.clear();
    settlementContent.clear();
}
