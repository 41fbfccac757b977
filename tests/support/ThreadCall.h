#pragma once

#include <QObject>

#include <functional>

// Runs a call on the thread a context object lives in and returns once it has
// run there (at once when that is the calling thread). Tests use it where
// Qt::BlockingQueuedConnection would do: Qt's blocking call wakes the caller
// through Qt's own semaphore and its functor reads the caller's stack, and a
// race detector sees neither ordered with what the caller does next. Here the
// call and its end cross under a standard mutex, and the event that wakes the
// context's thread carries nothing: the runner it goes to touches nothing of
// its own before taking that mutex.
//
// The context's thread must run its event loop, and must not be waiting for
// the calling thread.
class ThreadCall : public QObject
{
public:
    static void run(QObject *context, std::function<void()> call);

protected:
    bool event(QEvent *event) override;

private:
    ThreadCall() = default;
};
