#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Hands tasks from any thread to the thread of one engine object, where they
// run one at a time in the order handed. The inbox is the engine's child and
// moves to the engine's thread with it. The tasks cross under the inbox's own
// mutex rather than inside Qt's event queue (whose wake-up carries nothing),
// so a race detector sees the hand-over of everything a task carries.
//
// A task that waits with the thread's events running (a quote registration
// waiting for the market-data server) does not hold back the tasks handed
// before its wait began: they run inside that wait, in their order, as those
// handed during it do. Another thread may be waiting for one of them (a trim
// the stop engine waits for while the GUI thread waits for the stop engine),
// and what the waiting task waits for may in turn need that thread.
//
// A connection that may still run on another thread while the engine goes
// (a trading unit's signal, say) posts through a poster: it holds the
// inbox's state rather than the inbox, and finds it closed once the engine
// began to go.
//
// Threads: post, postAndWait and posters from any thread; close from the
// engine's owner before the engine goes (the destructor closes too): the
// tasks the engine's thread has not taken yet are dropped then.
class EngineInbox : public QObject
{
    Q_OBJECT

public:
    using Poster = std::function<bool(std::function<void()>)>;

    explicit EngineInbox(QObject *engine);
    ~EngineInbox() override;

    // False when the inbox is closed (the task is dropped).
    bool post(std::function<void()> task);
    // Posts like post; stays callable after the inbox is gone.
    Poster poster() const;
    // Runs the task on the engine's thread and waits for it; at once when
    // called there. False when the task was dropped unrun. The caller must
    // not be a thread the engine's thread itself waits for.
    bool postAndWait(std::function<void()> task);
    // Drops the tasks not yet run and refuses every later one.
    void close();

private:
    struct State {
        std::mutex mutex;
        std::deque<std::function<void()>> tasks;
        bool closed = false;
        // A wake-up is queued that has not begun running yet.
        bool wakeQueued = false;
        // Woken while tasks wait; valid while the inbox is open.
        EngineInbox *inbox = nullptr;
    };

    static bool postTo(State &state, std::function<void()> task);
    // The caller holds the state's mutex.
    static void wake(State &state);
    // The tasks handed over so far (engine's thread).
    Q_INVOKABLE void runTasks();

    const std::shared_ptr<State> state = std::make_shared<State>();
};
