#pragma once

#include "localctp/localunit/LOCQuerySchedule.h"

#include <atomic>

// How long a trading unit waits for its login and how far apart its
// requests reach the adapter: the kind's values, set with the account
// (setKind); tests and benchmarks shorten them before the start. Queries go
// one at a time, at the front's own spacing when it states one, otherwise
// at the longer of the kind's query spacing and queryGapMs (the allowance a
// front is assumed to have); an answer later than queryAnswerTimeoutMs is
// given up (a query of the login, and a funds or position query of the
// unit's own, is asked again).
//
// Threads: single words, each an atomic: set on the GUI thread (or a test's)
// before the start, read by the unit's thread and the requesters' threads.
class LOCUnitPacing
{
public:
    // The kind's login wait and spacings (LOCUnitKinds).
    void setKind(int kind);
    void setLoginWaitMs(int ms) { m_loginWaitMs = ms; }
    void setOrderInsertIntervalMs(int ms) { m_orderInsertIntervalMs = ms; }
    void setQueryIntervalMs(int ms) { m_queryIntervalMs = ms; }
    void setQueryGapMs(int ms) { m_queryGapMs = ms; }
    void setQueryAnswerTimeoutMs(int ms) { m_queryAnswerTimeoutMs = ms; }

    int loginWaitMs() const { return m_loginWaitMs; }
    int orderInsertIntervalMs() const { return m_orderInsertIntervalMs; }
    // The spacings for the adapter's kind; -1 (logged) while it is unknown.
    int orderInsertIntervalOf(int kind) const;
    int queryIntervalOf(int kind) const;
    // The schedule's spacing and answer timeout from these values.
    void applyTo(LOCQuerySchedule &schedule, int kind) const;

private:
    std::atomic<int> m_loginWaitMs{0};
    std::atomic<int> m_orderInsertIntervalMs{0};
    std::atomic<int> m_queryIntervalMs{0};
    std::atomic<int> m_queryGapMs{LOCQuerySchedule::kAssumedFrontSpacingMs};
    std::atomic<int> m_queryAnswerTimeoutMs{LOCQuerySchedule::kAnswerTimeoutMs};
};
