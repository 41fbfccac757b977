#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Processes the calling thread's events until the condition holds or the
// limit passes; returns the condition's last value. The limit only guards
// against a hang, it is not what a test measures: a loaded machine (a build
// beside the suite) may take many seconds for what takes milliseconds alone.
inline bool waitFor(const std::function<bool()> &condition, int limitMs = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limitMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
