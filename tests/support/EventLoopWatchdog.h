#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Watches the event loop of the thread it is made on (the GUI thread): a
// short timer there notes how late each of its ticks ran. Any wait on that
// thread (a call waiting for an engine, a lock, the database) shows as a
// tick that came that much late, whatever the wait was inside. The time the
// thread was ready to run but the system ran others (a busy machine, the
// suite beside it) is no wait of the thread's and is not counted: the
// kernel's count of it (the run queue delay of /proc/thread-self/schedstat)
// is taken off each late tick.
class EventLoopWatchdog : public QObject
{
public:
    explicit EventLoopWatchdog(int intervalMs = 10);

    // The longest time the loop went without running its events, beyond
    // the timer's interval and the time it waited for a processor, in
    // milliseconds, since it was made.
    qint64 longestStallMs() const { return m_longestMs; }
    // How often it has ticked: two ticks more, and the loop has run a whole
    // turn of its events between them.
    int ticks() const { return m_ticks; }

private:
    void tick();
    // The thread's time ready to run but not running so far, in ms; 0
    // where the kernel does not tell it.
    static double runQueueMs();

    const int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    double m_lastQueuedMs = 0.0;
    qint64 m_longestMs = 0;
    int m_ticks = 0;
};
