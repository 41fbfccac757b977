#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Hands tasks from any thread to the thread of one engine object, where they
// run one at a time in the order handed. The inbox is the engine's child and
// moves to the engine's thread with it. The tasks cross under the inbox's own
// mutex rather than inside Qt's event queue (whose wake-up carries nothing),
// so a race detector sees the hand-over of everything a task carries.
//
// Threads: post and postAndWait from any thread; close from the engine's
// owner before the engine goes: the tasks the engine's thread has not taken
// yet are dropped then.
class EngineInbox : public QObject
{
    Q_OBJECT

public:
    explicit EngineInbox(QObject *engine);

    // False when the inbox is closed (the task is dropped).
    bool post(std::function<void()> task);
    // Runs the task on the engine's thread and waits for it; at once when
    // called there. False when the task was dropped unrun. The caller must
    // not be a thread the engine's thread itself waits for.
    bool postAndWait(std::function<void()> task);
    // Drops the tasks not yet run and refuses every later one.
    void close();

private:
    // The tasks handed over so far (engine's thread).
    Q_INVOKABLE void runTasks();

    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool closed = false;
};
