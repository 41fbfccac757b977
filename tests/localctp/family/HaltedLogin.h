#pragma once

#include "localctp/family/LOCCTPAdapterBase.h"
#include "support/BrokerFrontProcess.h"
#include "support/WaitFor.h"

// Logged in at the front (whose investor query the test silenced), the
// login's own queries stopped at their first, which then goes unanswered:
// whatever the adapter asks from here is the test's. Waits until the
// login's thread has ended the attempt, then lets the adapter ask again in
// the given state. False when the login never got that far.
inline bool haltLoginAtItsFirstQuery(BrokerFrontProcess &front, LOCCTPAdapterBase &adapter, int state,
                                     int investorQueriesBefore = 0)
{
    if (!waitFor([&] { return front.received("ReqQryInvestor").size() > investorQueriesBefore; }))
        return false;
    adapter.stopRequested = true;
    if (!adapter.waitLoginResult(30000))
        return false;
    adapter.stopRequested = false;
    adapter.state = state;
    return true;
}
