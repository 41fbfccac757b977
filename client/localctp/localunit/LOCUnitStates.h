#pragma once

// The states a trading unit's login cycle passes (UnitState) and the phases
// of its thread (ThreadPhase), as the manager, the account's rows and the
// unit's parts read them.
struct LOCUnitStates
{
    enum UnitState {
        UnitState_Idle = 0,
        UnitState_Connecting = 1,
        UnitState_LoggingIn = 2,
        UnitState_Running = 3,
        UnitState_Disconnecting = 4,
        UnitState_Disconnected = 5,
    };

    // Neither connecting, logging in nor running: nothing of the login
    // cycle goes on but its thread's end. A stop has come through, and the
    // account may be let go.
    static bool atRest(int state)
    {
        return state == UnitState_Idle || state == UnitState_Disconnecting || state == UnitState_Disconnected;
    }

    enum ThreadPhase {
        ThreadPhase_NotStarted = 0,
        ThreadPhase_RunEntered = 1,
        ThreadPhase_LoggedIn = 2,
        ThreadPhase_RunFinished = 3,
        ThreadPhase_Stopped = 4,
    };
};
