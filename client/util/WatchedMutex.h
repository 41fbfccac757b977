#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A std::mutex a test can watch: told when a thread has to wait for it, and
// each time it is released. A rule of the form "these two steps happen under
// one holding of the lock" or "this waits for whoever holds it" can then be
// tried at the exact point another thread could come in, whichever way the
// rule is broken, with no timing. Unwatched, it costs one atomic load a lock
// and a release.
//
// Threads: any, as a std::mutex; the watch is set on one thread at a time.
// A watch replaced may still be running on another thread: each is kept
// until the mutex goes.
class WatchedMutex
{
public:
    struct Watch
    {
        // A thread found the mutex held and waits for it (called on that
        // thread, before it waits).
        std::function<void()> waiting;
        // The mutex was released (called on the releasing thread, after the
        // release, so it may take the mutex again).
        std::function<void()> released;
    };

    void lock();
    bool try_lock();
    void unlock();

    void watch(Watch watch);

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<const Watch>> m_watches;
    std::atomic<const Watch *> m_watching{nullptr};
};
