#pragma once

// The client's one wait that keeps the calling thread's events running:
// queued slots, timers and socket notifications of the thread are delivered
// while it waits, and the thread sleeps in its event dispatcher between them
// instead of polling, so an idle wait costs no processor time.
//
// Any thread. The deadline is measured on the monotonic clock, so a wait
// across midnight or a clock change ends neither early nor late. A thread
// without an event dispatcher (a plain std::thread) has no events to run and
// simply sleeps.
class EventWait
{
public:
    // Returns once ms milliseconds have passed; ms <= 0 returns at once
    // without running any event.
    static void waitWithEvents(int ms);
};
