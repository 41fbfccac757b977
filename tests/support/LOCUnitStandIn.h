#pragma once

#include "localctp/localunit/LOCTradeProcessUnit.h"

// A test or benchmark standing in for a unit's own thread: it moves the
// unit's cycle where the thread would (a state reached, a login taken) and
// names the unit as its login would, and tells the manager of the
// positions it put into the unit's book as the login's list would. The
// engine's code only reads these (LOCTradeProcessUnit::lifecycle,
// loginTexts).
struct LOCUnitStandIn
{
    static LOCUnitLifecycle &lifecycle(LOCTradeProcessUnit &unit) { return unit.m_lifecycle; }
    static LOCUnitLoginTexts &loginTexts(LOCTradeProcessUnit &unit) { return unit.m_texts; }
    static const LOCUnitAnnouncer &announcer(LOCTradeProcessUnit &unit) { return unit.announcer; }
};
