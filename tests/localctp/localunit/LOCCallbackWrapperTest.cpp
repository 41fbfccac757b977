/*
 * Checks how the outcome of a trade command gets back to the thread that asked for it, and that
 * the command and its wrapper are freed afterwards. A refused command calls back at once, on the
 * caller's thread and without a wrapper. An attached command is completed from another thread, and
 * its callback waits for the requester's event loop. QPointers and destroyed signals observe the
 * freeing, including when the command is deleted early or the requester's thread ends right after
 * the completion.
 */
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "localctp/localunit/LOCTradeCommandReqOrderAction.h"
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// What a callback saw, copied out during the call, since the command may be gone by the time the
// test looks.
struct Seen
{
    int calls = 0;
    int commandType = 0;
    int result = 0;
    bool hadWrapper = false;
    QThread *thread = nullptr;
};

// The returned callback holds a reference to seen, so seen has to outlive every call that can
// still arrive.
LOCTradeCommandCallback recorder(Seen &seen)
{
    return [&seen](LOCTradeCommandBase *command) {
        ++seen.calls;
        seen.commandType = command->commandType;
        seen.result = command->result;
        seen.hadWrapper = command->callbackWrapper != nullptr;
        seen.thread = QThread::currentThread();
    };
}

// Deferred deletes are normally delivered once control returns to an event loop. A test body runs
// outside one, so they are sent explicitly; without this, objects released by deleteLater would
// still look alive.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct RefusalCase
{
    const char *name;
    // Holds one instantiation of the refuse template, so that commands of different types fit in
    // one table.
    std::function<void(int, const LOCTradeCommandCallback &)> refuse;
    int expectedType;
    int result;
};

TEST(LOCCallbackWrapperTest, RefusalCallsBackBeforeReturningWithoutWrapper)
{
    const RefusalCase cases[] = {
        {"insert, not running", &LOCCallbackWrapper::refuse<LOCTradeCommandReqOrderInsert>,
         LOCTradeCommandType_ReqOrderInsert, LOCTradeCommandResult_UnitNotRunning},
        {"cancel, unconfirmed", &LOCCallbackWrapper::refuse<LOCTradeCommandReqOrderAction>,
         LOCTradeCommandType_ReqOrderAction, LOCTradeCommandResult_SettlementUnconfirmed},
        {"confirm, no unit", &LOCCallbackWrapper::refuse<LOCTradeCommandReqSettlementInfoConfirm>,
         LOCTradeCommandType_ReqSettlementInfoConfirm, LOCTradeCommandResult_NoUnit},
        {"margin, no unit", &LOCCallbackWrapper::refuse<LOCTradeCommandReqQryInstrumentMarginRate>,
         LOCTradeCommandType_ReqQryInstrumentMarginRate, LOCTradeCommandResult_NoUnit},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        c.refuse(c.result, recorder(seen));
        // Read straight after refuse with no events processed in between, so a count of 1 proves
        // the call was synchronous.
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.commandType, c.expectedType);
        EXPECT_EQ(seen.result, c.result);
        EXPECT_FALSE(seen.hadWrapper);
        EXPECT_EQ(seen.thread, QThread::currentThread());
        // An empty callback is simply not called.
        c.refuse(c.result, LOCTradeCommandCallback());
    }
}

struct QueuedCase
{
    const char *name;
    bool withCallback;
    int result;
};

TEST(LOCCallbackWrapperTest, QueuedCompletionRunsOnRequesterAndFreesBoth)
{
    const QueuedCase cases[] = {
        {"success", true, LOCTradeCommandResult_Success},
        {"send failed", true, LOCTradeCommandResult_SendFailed},
        {"empty callback", false, LOCTradeCommandResult_Success},
    };
    for (const QueuedCase &c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        // Allocated with new and never deleted here: the completion has to free it, which the
        // QPointers below observe.
        auto *command = new LOCTradeCommandReqOrderInsert;
        LOCCallbackWrapper::attach(command, c.withCallback ? recorder(seen) : LOCTradeCommandCallback());
        // A QPointer turns null when its object is destroyed, so the test can watch both objects
        // without owning them or touching freed memory.
        QPointer<LOCTradeCommandBase> commandAlive(command);
        QPointer<LOCCallbackWrapper> wrapperAlive(command->callbackWrapper);
        // Stops the test here if attach set no wrapper, as the lines below dereference it.
        ASSERT_TRUE(wrapperAlive);
        EXPECT_EQ(command->callbackWrapper->command, command);

        // The unit's thread executes the command and reports it.
        std::thread unit([command, &c] {
            // The result is written before the signal is emitted, because the callback reads it
            // from the command when it runs later.
            command->result = c.result;
            emit command->callbackWrapper->signalCallback();
        });
        // With the thread joined, the signal has certainly been emitted. The zero count that
        // follows therefore means the callback is queued, not that the unit was slow.
        unit.join();
        EXPECT_EQ(seen.calls, 0) << "the completion must wait for the requester's event loop";

        // Waits for both objects to go rather than for the callback, so the case without a
        // callback is covered too: it must free the pair just the same.
        EXPECT_TRUE(waitFor([&] {
            flushDeferredDeletes();
            return !commandAlive && !wrapperAlive;
        }));
        if (c.withCallback) {
            EXPECT_EQ(seen.calls, 1);
            EXPECT_EQ(seen.result, c.result);
            EXPECT_EQ(seen.commandType, LOCTradeCommandType_ReqOrderInsert);
            EXPECT_EQ(seen.thread, QThread::currentThread());
        }
    }
}

TEST(LOCCallbackWrapperTest, CommandFreedWithoutCompletionFreesItsWrapperUncalled)
{
    // Declared before the command, so it is still there if the wrapper were to call back while
    // being freed.
    Seen seen;
    auto *command = new LOCTradeCommandReqOrderAction;
    LOCCallbackWrapper::attach(command, recorder(seen));
    QPointer<LOCCallbackWrapper> wrapperAlive(command->callbackWrapper);
    delete command;
    // Lets a wrapper released by deleteLater go as well as one deleted directly, so the check does
    // not depend on which way is used.
    flushDeferredDeletes();
    EXPECT_FALSE(wrapperAlive);
    EXPECT_EQ(seen.calls, 0);
}

// The requester's thread ends as soon as its request completes: the deferred
// deletes it leaves behind run once, in a single round, as the thread
// finishes.
TEST(LOCCallbackWrapperTest, RequesterThreadEndingAtTheCompletionFreesBoth)
{
    // Atomic because the requester's thread counts while the test's thread reads.
    std::atomic<int> calls{0};
    std::atomic<int> freed{0};
    std::unique_ptr<QThread> requester(QThread::create([&] {
        // Created inside the thread's function so that the command belongs to the requester's
        // thread, where its deferred delete must then run.
        auto *command = new LOCTradeCommandReqOrderInsert;
        // Declared before attach because the callback captures it in order to end it.
        QEventLoop loop;
        LOCCallbackWrapper::attach(command, [&](LOCTradeCommandBase *) {
            ++calls;
            loop.quit();
        });
        // Counts each object once, hence the 2 expected at the end. The functor has no receiver
        // object, so it runs directly in the thread that destroys the object, even when no event
        // loop is left there.
        for (QObject *object : {static_cast<QObject *>(command), static_cast<QObject *>(command->callbackWrapper)})
            QObject::connect(object, &QObject::destroyed, [&] { ++freed; });
        std::thread unit([command] { command->callbackWrapper->complete(); });
        // Joining first means the completion is already queued when the loop starts. The callback
        // runs inside exec, where quit takes effect; a quit before exec would be lost and the
        // thread would hang.
        unit.join();
        loop.exec();
    }));
    requester->start();
    // The counters are final only once the thread has ended, so a timeout must stop the test
    // before they are read.
    ASSERT_TRUE(requester->wait(30000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(freed, 2) << "the command or its wrapper outlived the requester's thread";
}

} // namespace
