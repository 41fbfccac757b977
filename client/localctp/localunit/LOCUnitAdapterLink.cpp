#include "localctp/localunit/LOCUnitAdapterLink.h"

#include "localctp/localunit/LOCCTPObjectBase.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "localctp/localunit/LOCUnitKinds.h"

#include <easylogging++.h>

#include <chrono>

namespace {

constexpr int kKindCount = LOCCTPObjectType_KivOuter;

// The login wait is cut into slices so that a stop request ends it promptly.
constexpr int kLoginWaitSliceMs = 50;

} // namespace

LOCUnitAdapterLink::LOCUnitAdapterLink(LOCTradeProcessUnit &unit)
    : unit(unit)
{
}

bool LOCUnitAdapterLink::checkCTPObjectData()
{
    const int kind = unit.ctpObjectType;
    if (!LOCUnitKinds::known(kind)) {
        LOG(ERROR) << QString(LOCUnitKinds::checkFailedText(kind));
        return false;
    }
    bool complete = false;
    {
        std::lock_guard<std::mutex> lock(unit.loginDataMutex);
        complete = !unit.brokerCode.isEmpty() && !unit.userId.isEmpty() && !unit.password.isEmpty();
        if (LOCUnitKinds::needsAppIdAndAuthCode(kind))
            complete = complete && !unit.appId.isEmpty() && !unit.authCode.isEmpty();
    }
    // Logged outside the lock: a log line may read the account's name.
    if (!complete)
        LOG(ERROR) << QString(LOCUnitKinds::checkFailedText(kind));
    return complete;
}

bool LOCUnitAdapterLink::createCTPObject()
{
    const int kind = unit.ctpObjectType;
    if (!LOCUnitKinds::known(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法构造");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter(LOCCTPObjectFactory::create(kind, &unit));
    if (!adapter)
        return false;
    // The login's queries keep the unit's schedule; what the broker sends
    // goes to the unit's book.
    adapter->setQuerySchedule(unit.sender.querySchedule);
    adapter->setAccountBook(unit.sharedBook);
    std::lock_guard<std::mutex> lock(unitMutex);
    ctpObjects[kind - 1] = std::move(adapter);
    return true;
}

void LOCUnitAdapterLink::releaseCTPObject()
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

std::shared_ptr<LOCCTPObjectBase> LOCUnitAdapterLink::currentCTPObject() const
{
    const int kind = unit.ctpObjectType;
    if (!LOCUnitKinds::known(kind))
        return nullptr;
    std::lock_guard<std::mutex> lock(unitMutex);
    return ctpObjects[kind - 1];
}

bool LOCUnitAdapterLink::connectCTPObject()
{
    if (!LOCUnitKinds::known(unit.ctpObjectType)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法连接");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject();
    if (!adapter)
        return false;
    unit.sender.configureQuerySchedule();
    QString broker, user, pass, app, auth, productInfo;
    QStringList fronts;
    {
        std::lock_guard<std::mutex> lock(unit.loginDataMutex);
        broker = unit.brokerCode;
        user = unit.userId;
        pass = unit.password;
        app = unit.appId;
        auth = unit.authCode;
        productInfo = unit.userProductInfo;
        fronts = unit.tradeFronts;
    }
    return adapter->reqConnect(broker, user, pass, app, auth, productInfo, fronts);
}

bool LOCUnitAdapterLink::waitCTPLogin()
{
    const int kind = unit.ctpObjectType;
    if (!LOCUnitKinds::known(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject();
    if (!adapter)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(unit.loginWaitMs.load());
    // A stop asked during the login holds: the wait ends, and with the
    // adapter's release the login.
    while (!unit.stopRequested && !unit.exitRequested) {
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

bool LOCUnitAdapterLink::disconnectCTPObject()
{
    if (!LOCUnitKinds::known(unit.ctpObjectType)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return false;
    }
    // Called outside the lock: disconnect may wait for the adapter's
    // login thread while processing this thread's events.
    if (std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject())
        adapter->disconnect();
    return true;
}
