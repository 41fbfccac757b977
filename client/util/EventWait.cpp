#include "util/EventWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

void EventWait::waitWithEvents(int ms)
{
    if (ms <= 0)
        return;
    if (!QAbstractEventDispatcher::instance(QThread::currentThread())) {
        QThread::msleep(ulong(ms));
        return;
    }

    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    // Wakes the dispatcher at the deadline; precise, because a coarse timer
    // may fire before it and leave the dispatcher blocked with nothing to
    // wake it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        if (!wake.isActive())
            wake.start(int(qMax<qint64>(1, deadline.remainingTime())));
        // Blocks until an event arrives (at the latest the wake timer's);
        // unlike a nested QEventLoop it does not return at once forever after
        // the application was asked to quit.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
