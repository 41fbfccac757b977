#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"

#include <QThread>

#include <atomic>
#include <functional>

class PostedCalls;

// A strategy's own thread and what keeps it alive. The strategy object moves
// onto it when it is made; the thread starts once the strategy is set up (the
// start hands that set-up over, so nothing of it crosses in Qt's event
// queue) and ends when the strategy asks it to once no completion of a
// request it made is still to come, or at the exit. Without an own thread the
// strategy stays on the creating thread (tests drive it themselves).
//
// Threads: made, started, joined and shut down from the creating thread;
// track, the completions and quit on the strategy's thread; ended from any.
class StrategyThread
{
public:
    StrategyThread(QObject *strategy, bool own);

    void start();
    // Wraps a completion of a request made on the strategy's thread: the
    // thread is kept alive until it has run; afterwards runs once it did.
    LOCTradeCommandCallback track(const LOCTradeCommandCallback &callback, std::function<void()> afterwards);
    // No tracked completion is still to come.
    bool idle() const { return inFlight == 0; }
    // Ends the thread (no-op without one).
    void quit();
    // The thread has ended, or there is none.
    bool ended() const;
    // Ends the thread and waits for it; the strategy's work is then ordered
    // before what the caller does next.
    void join();
    // The exit: runs stop on the strategy's thread and ends it, waiting a
    // while; a thread that ended by itself is waited out and stop runs on
    // the caller.
    void shutdown(const std::function<void()> &stop);

private:
    bool own = true;
    QThread thread;
    // Set by the thread as it ends.
    std::atomic<bool> threadEnded{false};
    // The exit's stop crosses to the strategy's thread here, where the race
    // detector sees what it carries (Qt's event queue is out of its sight).
    PostedCalls *exitCalls = nullptr;
    int inFlight = 0;
};
