#pragma once

#include "util/ExitOrder.h"
#include "util/ThreadedManager.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <type_traits>

// The process-wide holder of one manager: created on first use, its teardown
// registered at the manager's place in the exit order. The teardown of a
// ThreadedManager asks its own thread to quit and waits for it without limit
// before deleting the manager; any other manager is simply deleted (whatever
// thread happened to create it is left alone).
template <class T>
class SingletonHolder
{
public:
    static T *get(ExitOrder::Place place)
    {
        T *object = holder().load(std::memory_order_acquire);
        if (object)
            return object;
        QMutexLocker lock(&mutex());
        object = holder().load(std::memory_order_acquire);
        if (!object) {
            object = new T();
            holder().store(object, std::memory_order_release);
            ExitOrder::registerTeardown(place, &SingletonHolder::end);
        }
        return object;
    }

private:
    static void end()
    {
        T *object = holder().exchange(nullptr, std::memory_order_acq_rel);
        if (!object)
            return;
        if constexpr (std::is_base_of_v<ThreadedManager, T>)
            object->stopOwnThread();
        delete object;
    }

    static std::atomic<T *> &holder()
    {
        static std::atomic<T *> object{nullptr};
        return object;
    }

    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
};
