#pragma once

#include "db/UnreadableTable.h"
#include "db/StoreRetryPace.h"

#include <vector>

// A start that cannot read a table, and what comes after it: the table
// held by another program past the busy wait, a try of the read soon after
// the lock ends; or the table missing, and no try in the test once it is
// back, so what happens before a try reads is seen.
struct UnreadStartCase
{
    UnreadableTable::How how;
    bool readAgainSoon;

    // The pace of the tries of the read.
    StoreRetryPace::Pauses pace() const
    {
        return readAgainSoon ? StoreRetryPace::Pauses{} : StoreRetryPace::Pauses{3600000, 3600000};
    }
};

inline std::vector<UnreadStartCase> unreadStartCases()
{
    return {{UnreadableTable::LockedByAnotherConnection, true}, {UnreadableTable::Renamed, false}};
}
