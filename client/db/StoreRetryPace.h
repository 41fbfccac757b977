#pragma once

#include <QtGlobal>

// The database's retry pace: how often its users try it again while it
// refuses them (a full disk, a locked or read-only file), the engines' writes
// and the reads of a start alike: at first a second after the refusal, then
// twice as long after each further refusal, up to longestMs. Each try that
// fails writes an error line of the database's, so trying on every quote
// would write hundreds a minute; the last pause is the time engine's check
// interval, so a check never finds its retry pending for long.
//
// Plain arithmetic on the times given (milliseconds of the engine's clock);
// the owner's thread.
class StoreRetryPace
{
public:
    struct Pauses
    {
        qint64 firstMs = 1000;
        qint64 longestMs = 15000;
    };

    explicit StoreRetryPace(Pauses pauses);

    // Whether the last write was refused.
    bool refusing() const { return m_refusedSince >= 0; }
    // Whether a write may be tried at nowMs: always unless refusing, then
    // once the pause since the last refusal has passed.
    bool due(qint64 nowMs) const { return !refusing() || nowMs >= m_nextTryMs; }
    // A write was refused at nowMs; true when it is the first of a run.
    bool refused(qint64 nowMs);
    // A write was taken at nowMs: how long the refusals lasted (since the
    // first of the run), -1 when none was running.
    qint64 taken(qint64 nowMs);
    // The pause before the next try.
    qint64 pauseMs() const { return m_pauseMs; }

private:
    Pauses m_pauses;
    qint64 m_refusedSince = -1;
    qint64 m_pauseMs = 0;
    qint64 m_nextTryMs = 0;
};
