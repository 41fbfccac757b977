#pragma once

#include <memory>
#include <mutex>

class LOCAccountBook;
class LOCCTPObjectBase;
class LOCQuerySchedule;
class LOCTraderCallbackBase;
class LOCUnitLifecycle;
class LOCUnitLoginTexts;
class LOCUnitPacing;

// A trading unit's broker adapter: made for the account's kind with the
// unit's receiver, the unit's query schedule and the account's book, connected with the
// login texts, waited for until the login answers, disconnected and
// released. The adapter is held by shared pointers: whoever calls into it
// (the unit's thread, disconnectCTPObject) holds a reference, so a release
// on one thread never frees it under the other.
//
// Threads: made on the GUI thread, connected and waited for on the unit's
// thread, disconnected from the manager's thread, released by the teardown;
// the pointers under their own lock.
class LOCUnitAdapterLink
{
public:
    // What the adapter is made, connected and waited for with.
    struct Parts
    {
        const LOCUnitLifecycle &lifecycle;
        const LOCUnitLoginTexts &texts;
        const LOCUnitPacing &pacing;
        LOCTraderCallbackBase &receiver;
        std::shared_ptr<LOCQuerySchedule> querySchedule;
        std::shared_ptr<LOCAccountBook> book;
    };

    explicit LOCUnitAdapterLink(Parts parts);

    // Whether the login texts the kind needs are there.
    bool checkCTPObjectData();
    bool createCTPObject();
    void releaseCTPObject();
    std::shared_ptr<LOCCTPObjectBase> currentCTPObject() const;
    bool connectCTPObject();
    // Waits for the login's answer until the kind's login wait has passed
    // or the unit is told to stop.
    bool waitCTPLogin();
    bool disconnectCTPObject();

private:
    const Parts parts;
    std::shared_ptr<LOCCTPObjectBase> ctpObjects[7];
    // Guards only the adapter pointers.
    mutable std::mutex unitMutex;
};
