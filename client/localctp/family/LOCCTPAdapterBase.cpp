#include "localctp/family/LOCCTPAdapterBase.h"

#include "localctp/localunit/LOCQuerySchedule.h"
#include "util/StringUtil.h"

#include <QCoreApplication>
#include <QDir>

#include <easylogging++.h>

#include <chrono>

LOCCTPAdapterBase::LOCCTPAdapterBase(LOCTraderCallbackBase *callback, int orderInsertInterval,
                                     int queryInterval)
    : traderCallback(callback)
    , orderInsertInterval(orderInsertInterval)
    , queryInterval(queryInterval)
    , schedule(std::make_shared<LOCQuerySchedule>(queryInterval))
{
}

LOCCTPAdapterBase::~LOCCTPAdapterBase()
{
    // The vendor part has ended the thread already; this only covers an
    // adapter whose vendor part never got that far.
    endLoginThread(true);
}

void LOCCTPAdapterBase::disconnect()
{
    stopRequested = true;
    if (!apiCreated)
        return;
    endLoginThread(false);
}

void LOCCTPAdapterBase::endLoginThread(bool release)
{
    int expected = LoginThreadNotStarted;
    if (!loginThreadState.compare_exchange_strong(expected, LoginThreadCancelled)
        && expected == LoginThreadRunning) {
        // The sequence sees stopRequested at its next stop test. Events keep
        // running meanwhile (this may be the GUI thread), but not under the
        // lock, so nothing they start can block on it.
        while (loginThreadState.load() == LoginThreadRunning)
            StringUtil::waitWithEvents(100);
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (loginThread && loginThread->joinable())
        loginThread->join();
    if (release)
        loginThread.reset();
}

void LOCCTPAdapterBase::startPostLoginThread(const QString &account, std::function<void()> sequence)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A thread of an earlier attempt has ended its work already.
    if (loginThread && loginThread->joinable())
        loginThread->join();
    loginThread = std::make_unique<std::thread>([this, account, sequence = std::move(sequence)] {
        int expected = LoginThreadNotStarted;
        if (!loginThreadState.compare_exchange_strong(expected, LoginThreadRunning)) {
            LOG(INFO) << QString("启动账户:%1登录后数据查询时，线程状态已经为:%2，不进行登录后数据查询处理")
                             .arg(account)
                             .arg(expected);
            return;
        }
        sequence();
        expected = LoginThreadRunning;
        loginThreadState.compare_exchange_strong(expected, LoginThreadFinished);
    });
}

void LOCCTPAdapterBase::setTraderCallback(LOCTraderCallbackBase *callback)
{
    traderCallback = callback;
}

bool LOCCTPAdapterBase::waitLoginResult(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(loginPermitMutex);
    if (!loginPermitChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return loginPermits > 0; }))
        return false;
    --loginPermits;
    return true;
}

void LOCCTPAdapterBase::releaseLoginPermit()
{
    {
        std::lock_guard<std::mutex> lock(loginPermitMutex);
        ++loginPermits;
    }
    loginPermitChanged.notify_one();
}

int LOCCTPAdapterBase::getOrderInsertInterval()
{
    return orderInsertInterval;
}

int LOCCTPAdapterBase::getQueryInterval()
{
    return queryInterval;
}

void LOCCTPAdapterBase::setQuerySchedule(std::shared_ptr<LOCQuerySchedule> given)
{
    if (given)
        schedule = std::move(given);
}

std::shared_ptr<LOCQuerySchedule> LOCCTPAdapterBase::querySchedule() const
{
    return schedule;
}

QString LOCCTPAdapterBase::brokerIdOf(const QString &broker)
{
    if (!broker.contains(QLatin1Char(','))) {
        return broker;
    }
    const QStringList parts = broker.split(QLatin1Char(','));
    if (parts.size() > 1 && !parts.at(1).isEmpty())
        return parts.at(1);
    return broker;
}

QString LOCCTPAdapterBase::frontAddressOf(const QString &front)
{
    static const QString scheme = QStringLiteral("tcp://");
    return front.startsWith(scheme) ? front : scheme + front;
}

bool LOCCTPAdapterBase::isPlainUserId(const QString &userId)
{
    return !userId.isEmpty() && !userId.contains(QLatin1Char('/'))
           && !userId.contains(QLatin1Char('\\')) && !userId.contains(QLatin1String(".."))
           && !userId.contains(QChar(0));
}

bool LOCCTPAdapterBase::checkState(std::initializer_list<int> allowed) const
{
    const int current = state.load();
    if (allowed.size() == 0)
        return true;
    for (int s : allowed) {
        if (s == current)
            return true;
    }
    LOG(ERROR) << QString("状态错误。当前状态为:%1").arg(current);
    return false;
}

int LOCCTPAdapterBase::takeRequestId()
{
    return requestId.fetch_add(1);
}

void LOCCTPAdapterBase::storeLoginData(const QString &broker, const QString &user, const QString &pass,
                                       const QString &app, const QString &auth,
                                       const QString &productInfo, const QStringList &frontList)
{
    brokerRaw = broker;
    brokerId = brokerIdOf(broker);
    userId = user;
    password = pass;
    fronts = frontList;
    appId = app;
    authCode = auth;
    userProductInfo = productInfo;
}

QString LOCCTPAdapterBase::prepareFlowDirectory(const char *flowFolder, const char *baseFolderFailedText,
                                                const char *userFolderFailedText) const
{
    // The user id comes from the account list; it must not lead the flow
    // files out of the vendor's folder, nor make any folder before it is
    // known to be a plain name.
    if (!isPlainUserId(userId)) {
        LOG(ERROR) << QString(userFolderFailedText) + QString("，用户名不能作为文件夹名:%1").arg(userId);
        return QString();
    }
    const QString base = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString(flowFolder)
                         + QLatin1Char('/');
    // mkpath, not "exists, else mkdir": two units (or two processes) may make
    // the same folder at once, and the loser of that race must not fail.
    if (!QDir().mkpath(base)) {
        LOG(ERROR) << QString(baseFolderFailedText);
        return QString();
    }
    const QString flow = base + userId + QLatin1Char('/');
    if (!QDir().mkpath(flow)) {
        LOG(ERROR) << QString(userFolderFailedText);
        return QString();
    }
    return flow;
}
