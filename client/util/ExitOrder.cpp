#include "util/ExitOrder.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace {
QMutex &teardownMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<int, std::function<void()>> &teardowns()
{
    static std::map<int, std::function<void()>> map;
    return map;
}
} // namespace

void ExitOrder::registerTeardown(Place place, std::function<void()> teardown)
{
    QMutexLocker lock(&teardownMutex());
    teardowns()[int(place)] = std::move(teardown);
}

void ExitOrder::run()
{
    for (;;) {
        std::function<void()> next;
        {
            // One at a time, so that a teardown may register or look up others
            // without deadlocking on the list.
            QMutexLocker lock(&teardownMutex());
            if (teardowns().empty())
                return;
            auto last = std::prev(teardowns().end());
            next = std::move(last->second);
            teardowns().erase(last);
        }
        if (next)
            next();
    }
}
