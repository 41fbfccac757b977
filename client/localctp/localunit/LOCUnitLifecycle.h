#pragma once

#include "localctp/localunit/LOCUnitStates.h"

#include <atomic>

// Where a trading unit's login cycle stands: the adapter's kind, the
// unit's state and its thread's phase, what was asked of it (connect, exit,
// stop), whether it logged in, how the login answered and whether a login
// before this one ran. A part that only asks whether the unit runs or is
// stopping is given it const.
//
// Threads: single words, each an atomic: the GUI thread starts and stops
// the cycle, the login thread and the unit's thread move it on, every
// thread reads it.
class LOCUnitLifecycle : public LOCUnitStates
{
public:
    // The adapter's kind (LOCCTPObjectType); None while the account has none.
    int ctpObjectType() const { return m_ctpObjectType; }
    void setCtpObjectType(int kind) { m_ctpObjectType = kind; }
    int unitState() const { return m_unitState; }
    void setUnitState(int state) { m_unitState = state; }
    bool running() const { return m_unitState == UnitState_Running; }
    int threadPhase() const { return m_threadPhase; }
    void setThreadPhase(int phase) { m_threadPhase = phase; }

    bool exitRequested() const { return m_exitRequested; }
    void setExitRequested(bool requested) { m_exitRequested = requested; }
    bool connectRequested() const { return m_connectRequested; }
    void setConnectRequested(bool requested) { m_connectRequested = requested; }
    // Set by resetUnit(true): every wait of the unit's thread ends early.
    bool stopRequested() const { return m_stopRequested; }
    void setStopRequested(bool requested) { m_stopRequested = requested; }
    // Whether the unit's thread is to end its waits: stopped or told to exit.
    bool stopping() const { return m_stopRequested || m_exitRequested; }

    // A login of this account ran before (the texts say "重连").
    bool reconnecting() const { return m_reconnecting; }
    void setReconnecting(bool again) { m_reconnecting = again; }
    bool loggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool in) { m_loggedIn = in; }
    // The login's answer (1 success); 0 before it.
    int loginResult() const { return m_loginResult; }
    void setLoginResult(int result) { m_loginResult = result; }

private:
    std::atomic<int> m_ctpObjectType{0};
    std::atomic<int> m_unitState{UnitState_Idle};
    std::atomic<int> m_threadPhase{ThreadPhase_NotStarted};
    std::atomic<bool> m_exitRequested{false};
    std::atomic<bool> m_connectRequested{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_reconnecting{false};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<int> m_loginResult{0};
};
