#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

// Hands work from any thread to the thread of one engine object, under a
// std::mutex rather than inside Qt's event queue, so a race detector sees
// the hand-over of the data the work carries. The owner gives the name of
// an invokable method of its own that calls run(); each batch of work wakes
// it once with a queued call.
//
// Threads: post, postAndWait and close from any thread; run on the owner's
// thread. postAndWait on the owner's thread runs the work at once.
class EngineInbox
{
public:
    EngineInbox(QObject *owner, const char *runMethod);

    // Queues the work; dropped once the inbox is closed.
    void post(std::function<void()> work);
    // Queues the work and waits until it ran, or until the inbox closed
    // without running it.
    void postAndWait(std::function<void()> work);
    // Runs the work queued so far (owner's thread).
    void run();
    // Takes no more work; drops what is queued and releases its waiters.
    void close();

private:
    struct Task
    {
        std::function<void()> work;
        std::shared_ptr<std::promise<void>> done;
    };

    // False when closed.
    bool queue(Task task);

    QObject *const m_owner;
    const char *const m_runMethod;
    std::mutex m_mutex;
    std::deque<Task> m_tasks;
    bool m_closed = false;
};
