#pragma once

#include "db/SqlDatabase.h"

// The local database's busy wait shortened while it exists: a test that
// holds the database with a connection of its own (another program, to the
// client) waits this long for each statement refused, not a trader's 5 s.
// What a test counts is the refusals, never their time.
class ShortBusyWait
{
public:
    explicit ShortBusyWait(int ms = 200) { SqlDatabase::instance().setBusyTimeoutMs(ms); }
    ~ShortBusyWait() { SqlDatabase::instance().setBusyTimeoutMs(SqlDatabase::busyTimeoutMs); }
    ShortBusyWait(const ShortBusyWait &) = delete;
    ShortBusyWait &operator=(const ShortBusyWait &) = delete;
};
