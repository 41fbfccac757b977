#include "localStrategy/StrategyThread.h"

#include "util/PostedCalls.h"

#include <QDeadlineTimer>

namespace {
constexpr int shutdownWaitMs = 5000;
} // namespace

StrategyThread::StrategyThread(QObject *strategy, bool own)
    : own(own)
{
    if (!own)
        return;
    exitCalls = new PostedCalls(strategy);
    strategy->moveToThread(&thread);
    QObject::connect(
        &thread, &QThread::finished, strategy, [this] { threadEnded.store(true, std::memory_order_release); },
        Qt::DirectConnection);
}

void StrategyThread::start()
{
    if (own && !thread.isRunning())
        thread.start();
}

LOCTradeCommandCallback StrategyThread::track(const LOCTradeCommandCallback &callback,
                                              std::function<void()> afterwards)
{
    ++inFlight;
    return [this, callback, afterwards = std::move(afterwards)](LOCTradeCommandBase *command) {
        if (callback)
            callback(command);
        --inFlight;
        afterwards();
    };
}

void StrategyThread::quit()
{
    if (own)
        thread.quit();
}

bool StrategyThread::ended() const
{
    return !own || thread.isFinished();
}

void StrategyThread::join()
{
    if (!own)
        return;
    thread.quit();
    thread.wait();
    // The end of the wait orders the thread's work before what follows; the
    // flag says so where the race detector can see it (it sees no lock
    // inside Qt).
    threadEnded.load(std::memory_order_acquire);
}

void StrategyThread::shutdown(const std::function<void()> &stop)
{
    if (own && thread.isRunning()) {
        exitCalls->post([this, stop] {
            stop();
            thread.quit();
        });
        if (!thread.wait(QDeadlineTimer(shutdownWaitMs))) {
            thread.quit();
            thread.wait();
        }
        // The thread's work is ordered before what the caller does next.
        threadEnded.load(std::memory_order_acquire);
        return;
    }
    // A thread that ended by itself (its strategy done) wrote the strategy
    // last: wait out its finish (it may still be emitting it), so its work
    // is ordered before the stop below.
    if (own)
        thread.wait();
    threadEnded.load(std::memory_order_acquire);
    stop();
}
