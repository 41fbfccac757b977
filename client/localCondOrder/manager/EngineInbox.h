#pragma once

#include "util/PostedCalls.h"

#include <functional>

// Hands tasks from any thread to the thread of one engine object, where they
// run one at a time in the order handed (PostedCalls: the inbox is the
// engine's child and moves to the engine's thread with it).
//
// A task that waits with the thread's events running (a quote registration
// waiting for the market-data server) does not hold back the tasks handed
// before its wait began: they run inside that wait, in their order, as those
// handed during it do. Another thread may be waiting for one of them (a trim
// the stop engine waits for), and what the waiting task waits for may in
// turn need that thread.
//
// A connection that may still run on another thread while the engine goes
// (a trading unit's signal, say) posts through a poster, which finds the
// inbox closed once the engine began to go.
//
// Threads: post, postAndWait and posters from any thread; close from the
// engine's owner before the engine goes (the destructor closes too): the
// tasks the engine's thread has not taken yet are dropped then.
class EngineInbox : public PostedCalls
{
    Q_OBJECT

public:
    explicit EngineInbox(QObject *engine);

    // Runs the task on the engine's thread and waits for it; at once when
    // called there. False when the task was dropped unrun. The caller must
    // not be a thread the engine's thread itself waits for, nor, for an
    // engine that may be inside the database's busy wait, the GUI thread.
    bool postAndWait(std::function<void()> task);
};
