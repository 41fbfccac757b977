#pragma once

#include <functional>

class QObject;

// Moves work between threads through one std::mutex, a hand-over that
// ThreadSanitizer can follow. Debian's Qt is not built with the sanitizer,
// so the hand-over inside its thread pool, its futures and its posted events
// is invisible to it, and every value crossing there would be reported.
// Here the functions wait in queues guarded by the mutex, and what Qt
// carries across (a pool task, a queued call of the receiver's slot
// drainHandoff) holds no data.
class QdThreadHandoff
{
public:
    // Runs work on a thread of the global pool, as a PooledTask: its end is
    // ordered before PooledTask::waitForDone returns.
    static void startOnPool(std::function<void()> work);
    // Runs work later on the receiver's thread, from its slot drainHandoff
    // (which calls drain). The caller keeps the receiver alive during the
    // call, for instance under a lock the receiver's destructor takes.
    static void post(QObject *receiver, std::function<void()> work);
    // Runs the work posted to the receiver so far; on its thread.
    static void drain(QObject *receiver);
    // Drops the work still queued for the receiver; its destructor calls it.
    static void forget(QObject *receiver);
};
