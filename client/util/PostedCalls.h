#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Runs functions on the thread of the context object it is made for, from
// that thread's event loop, one at a time in the order posted. The functions
// cross under a standard mutex and what Qt carries across (a queued call of a
// slot by name) holds no data, so a race detector sees the hand-over of
// everything they carry: Qt's own event queue is out of its sight. The object
// is the context's child and moves to another thread with it; the functions
// not yet run when it closes (when the context goes, or a function ends it)
// are dropped.
//
// Each function gets a wake-up of its own while others wait behind it: a
// function that waits with the thread's events running does not hold back
// the ones posted before its wait began, they run inside that wait in their
// order, as those posted during it do. Those posted while a run is under way
// run from a later wake-up, so the thread's other events are not held back
// by a stream.
//
// A sender that may still post while the context goes posts through a
// poster: it holds the calls' state rather than the object, and finds it
// closed once the object began to go.
//
// Threads: post and posters from any thread (post while the object lives);
// close from the context's thread or its owner before the context goes (the
// destructor closes too); the functions run on the context's thread.
class PostedCalls : public QObject
{
    Q_OBJECT

public:
    using Poster = std::function<bool(std::function<void()>)>;

    explicit PostedCalls(QObject *context);
    ~PostedCalls() override;

    // False when closed (the function is dropped).
    bool post(std::function<void()> work);
    // Posts like post; stays callable after the object is gone.
    Poster poster() const;
    // Drops the functions not yet run and refuses every later one.
    void close();

private:
    struct State {
        std::mutex mutex;
        std::deque<std::function<void()>> posted;
        bool closed = false;
        // A wake-up is queued that has not begun running yet.
        bool wakeQueued = false;
        // Woken while functions wait; valid while open.
        PostedCalls *calls = nullptr;
    };

    static bool postTo(State &state, std::function<void()> work);
    // The caller holds the state's mutex.
    static void wake(State &state);
    // The functions posted so far (context's thread).
    Q_INVOKABLE void runPosted();

    const std::shared_ptr<State> state = std::make_shared<State>();
};
