/*
 * Doubles the pause with each refusal in a run, up to a limit, until a taken write ends the run.
 */
#include "db/StoreRetryPace.h"

#include <algorithm>

StoreRetryPace::StoreRetryPace(Pauses pauses)
    : m_pauses(pauses)
{
}

bool StoreRetryPace::refused(qint64 nowMs)
{
    const bool first = !refusing();
    if (first) {
        m_refusedSince = nowMs;
        m_pauseMs = m_pauses.firstMs;
    } else {
        // With the default pauses: 1000, 2000, 4000, 8000, then 15000 rather than 16000.
        m_pauseMs = std::min(m_pauseMs * 2, m_pauses.longestMs);
    }
    m_nextTryMs = nowMs + m_pauseMs;
    return first;
}

qint64 StoreRetryPace::taken(qint64 nowMs)
{
    if (!refusing())
        return -1;
    // A clock that went back counts as 0, keeping -1 for "no run".
    const qint64 lasted = std::max<qint64>(0, nowMs - m_refusedSince);
    m_refusedSince = -1;
    m_pauseMs = 0;
    return lasted;
}
