#pragma once

#include <QString>

#include <atomic>

// The session a trading unit's login opened: the session and the front,
// the "session|front|" prefix of its orders' keys and the largest order
// reference the broker had seen.
//
// Threads: written by the login's answer (take) while the unit's thread
// waits for the login, and cleared by the teardown; the session and front
// read by any thread, the prefix by the requesters' threads once the unit
// runs (kept after the teardown: one login per unit), the largest
// reference by the unit's thread.
class LOCUnitSession
{
public:
    void take(int sessionId, int frontId, int maxOrderRef);
    void clear();

    int sessionId() const { return m_sessionId; }
    int frontId() const { return m_frontId; }
    int maxOrderRef() const { return m_maxOrderRef; }
    // The key the broker's returns give an order of this login with that
    // reference.
    QString orderKeyOf(int orderRef) const;
    // An order reference as it is sent: 12 digits, zero-padded.
    static QString referenceOf(int orderRef);

private:
    std::atomic<int> m_sessionId{0};
    std::atomic<int> m_frontId{0};
    QString orderKeyPrefix;
    int m_maxOrderRef = 0;
};
