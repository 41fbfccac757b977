#pragma once

class LOCTradeCommandBase;

// Where a trading unit's parts queue a command for the unit's thread (the
// unit's pushCommand): at the front or the back; once the login cycle has
// ended nothing more is taken (a request completes with -1, anything else
// is freed) and false comes back.
//
// Threads: any.
class LOCUnitCommandSink
{
public:
    virtual ~LOCUnitCommandSink() = default;

    virtual bool pushCommand(LOCTradeCommandBase *command, bool front) = 0;
};
