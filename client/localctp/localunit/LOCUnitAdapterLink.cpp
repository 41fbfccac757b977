#include "localctp/localunit/LOCUnitAdapterLink.h"

#include "localctp/localunit/LOCCTPObjectBase.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"
#include "localctp/localunit/LOCUnitPacing.h"
#include "localctp/localunit/LOCUnitKinds.h"

#include <easylogging++.h>

#include <chrono>

namespace {

constexpr int kKindCount = LOCCTPObjectType_KivOuter;

// The login wait is cut into slices so that a stop request ends it promptly.
constexpr int kLoginWaitSliceMs = 50;

} // namespace

LOCUnitAdapterLink::LOCUnitAdapterLink(Parts parts)
    : parts(std::move(parts))
{
}

bool LOCUnitAdapterLink::checkCTPObjectData()
{
    const int kind = parts.lifecycle.ctpObjectType();
    if (!LOCUnitKinds::known(kind)) {
        LOG(ERROR) << QString(LOCUnitKinds::checkFailedText(kind));
        return false;
    }
    const bool complete = parts.texts.complete(LOCUnitKinds::needsAppIdAndAuthCode(kind));
    // Logged outside the lock: a log line may read the account's name.
    if (!complete)
        LOG(ERROR) << QString(LOCUnitKinds::checkFailedText(kind));
    return complete;
}

bool LOCUnitAdapterLink::createCTPObject()
{
    const int kind = parts.lifecycle.ctpObjectType();
    if (!LOCUnitKinds::known(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法构造");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter(LOCCTPObjectFactory::create(kind, &parts.receiver));
    if (!adapter)
        return false;
    // The login's queries keep the unit's schedule; what the broker sends
    // goes to the unit's book.
    adapter->setQuerySchedule(parts.querySchedule);
    adapter->setAccountBook(parts.book);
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
    const int kind = parts.lifecycle.ctpObjectType();
    if (!LOCUnitKinds::known(kind))
        return nullptr;
    std::lock_guard<std::mutex> lock(unitMutex);
    return ctpObjects[kind - 1];
}

bool LOCUnitAdapterLink::connectCTPObject()
{
    if (!LOCUnitKinds::known(parts.lifecycle.ctpObjectType())) {
        LOG(ERROR) << QString("CTP Object类型未定，无法连接");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject();
    if (!adapter)
        return false;
    parts.pacing.applyTo(*parts.querySchedule, parts.lifecycle.ctpObjectType());
    const LOCUnitLoginTexts::Connection texts = parts.texts.connection();
    return adapter->reqConnect(texts.brokerCode, texts.userId, texts.password, texts.appId, texts.authCode,
                               texts.productInfo, texts.fronts);
}

bool LOCUnitAdapterLink::waitCTPLogin()
{
    const int kind = parts.lifecycle.ctpObjectType();
    if (!LOCUnitKinds::known(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return false;
    }
    std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject();
    if (!adapter)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(parts.pacing.loginWaitMs());
    // A stop asked during the login holds: the wait ends, and with the
    // adapter's release the login.
    while (!parts.lifecycle.stopping()) {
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
    if (!LOCUnitKinds::known(parts.lifecycle.ctpObjectType())) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return false;
    }
    // Called outside the lock: disconnect may wait for the adapter's
    // login thread while processing this thread's events.
    if (std::shared_ptr<LOCCTPObjectBase> adapter = currentCTPObject())
        adapter->disconnect();
    return true;
}
