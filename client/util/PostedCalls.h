#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Runs functions on the thread of the context object it is made for, from
// that thread's event loop, in the order posted. The functions cross under a
// standard mutex and what Qt carries across (a queued call of a slot by name)
// holds no data, so a race detector sees the hand-over of everything they
// carry: Qt's own event queue is out of its sight. The object is the
// context's child; the functions not yet run when the context goes are
// dropped with it.
//
// Threads: made on the context's thread; post from any thread while the
// context lives (the caller keeps it alive, for instance under a lock the
// context's destructor takes); the functions run on the context's thread.
class PostedCalls : public QObject
{
    Q_OBJECT

public:
    explicit PostedCalls(QObject *context);
    ~PostedCalls() override;

    void post(std::function<void()> work);

private:
    Q_INVOKABLE void runPosted();

    std::mutex lock;
    std::deque<std::function<void()>> posted;
};
