#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// A one-byte lock for the many slots of the quote table, usable with
// std::lock_guard. Holders keep it only for a few copies of one slot and call
// nothing outside while they hold it, so a waiter yields its time slice and
// tries again; it never processes events while it waits, which could run a
// second acquisition of the same lock on the same thread.
class ByteSpinLock
{
public:
    void lock()
    {
        while (!try_lock())
            std::this_thread::yield();
    }

    bool try_lock()
    {
        quint8 expected = 0;
        return state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }

    void unlock() { state.store(0, std::memory_order_release); }

private:
    std::atomic<quint8> state{0};
};
