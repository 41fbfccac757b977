#pragma once

#include "localctp/family/LOCCTPAdapterBase.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCRequestOutcome.h"

// Sends a query of an adapter driven by hand the way the trading unit does:
// once its query schedule gives the turn (the front takes one query a second,
// one at a time), telling the schedule what became of it. The answer is taken
// as come at once: a test that waits for it does so itself.
template <class Call>
LOCRequestOutcome askInTurn(LOCCTPAdapterBase &adapter, Call call)
{
    LOCQuerySchedule &schedule = *adapter.querySchedule();
    schedule.awaitTurn([] { return false; });
    const LOCRequestOutcome outcome = call();
    const qint64 now = LOCQuerySchedule::nowUs();
    if (outcome.sent()) {
        schedule.sent(0, outcome.requestId, now);
        schedule.answered(0, outcome.requestId, false);
    } else {
        schedule.refused(outcome.apiCode, now);
    }
    return outcome;
}
