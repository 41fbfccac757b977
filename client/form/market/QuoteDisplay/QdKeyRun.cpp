/*
 * Limits how often keys are handled: press handles a key at once if the interval has passed, and
 * otherwise counts it in a run that flush hands on, called by the timer or by a different key.
 */
#include "form/market/QuoteDisplay/QdKeyRun.h"

#include <algorithm>

QdKeyRun::QdKeyRun(Handler handler, QObject *parent)
    : QObject(parent), handler(std::move(handler))
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &QdKeyRun::flush);
}

void QdKeyRun::press(int key)
{
    if (runCount > 0) {
        if (key != runKey)
            flush();
    } else if (!sinceHandled.isValid() || sinceHandled.elapsed() >= minimumIntervalMs) {
        handle(key, 1);
        return;
    }
    if (runCount == 0) {
        runKey = key;
        // Waits only for the rest of the interval: 8 ms after the last handling, the timer is set
        // to 12.
        timer.start(int(std::max<qint64>(0, minimumIntervalMs - sinceHandled.elapsed())));
    }
    ++runCount;
}

void QdKeyRun::flush()
{
    timer.stop();
    if (runCount == 0)
        return;
    const int key = runKey;
    const int count = runCount;
    runCount = 0;
    handle(key, count);
}

bool QdKeyRun::pending() const
{
    return runCount > 0;
}

void QdKeyRun::handle(int key, int count)
{
    handler(key, count);
    sinceHandled.start();
}
