#pragma once

#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/ThreadedManager.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <type_traits>

// The process-wide holder of one manager: created on first use, its teardown
// registered at the manager's place in the exit order. A ThreadedManager also
// registers its thread stop (quit, then wait without limit), which the exit
// order runs before any manager is deleted; any other manager is simply
// deleted (whatever thread happened to create it is left alone).
//
// A manager created first on another thread (the market thread looking up the
// reference data, say) is handed to the GUI thread at once, so its timers and
// queued slots run there whoever asked first (GuiThreadAffinity).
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
            if constexpr (std::is_base_of_v<QObject, T>)
                GuiThreadAffinity::adopt(object);
            holder().store(object, std::memory_order_release);
            if constexpr (std::is_base_of_v<ThreadedManager, T>)
                ExitOrder::registerTeardown(place, &SingletonHolder::end, &SingletonHolder::stopThread);
            else
                ExitOrder::registerTeardown(place, &SingletonHolder::end);
        }
        return object;
    }

private:
    static void stopThread()
    {
        if (T *object = holder().load(std::memory_order_acquire))
            object->stopOwnThread();
    }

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
