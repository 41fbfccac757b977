#pragma once

#include "db/UnreadableTable.h"

#include <optional>
#include <vector>

// A close goes out while the database refuses every write, and the broker
// takes it. The database takes writes again before the exit, or refuses
// them until the exit; and the start after the exit may be one that cannot
// read the order table, which a start that reads it follows.
struct UnstoredExitCase
{
    const char *name;
    bool writableBeforeExit;
    // How the table cannot be read at a start between (none: no such start).
    std::optional<UnreadableTable::How> unreadable;
};

inline std::vector<UnstoredExitCase> unstoredExitCases()
{
    return {
        {"writable before the exit", true, std::nullopt},
        {"refusing until the exit", false, std::nullopt},
        {"refusing until the exit, the table renamed at the next start", false, UnreadableTable::Renamed},
        {"refusing until the exit, the table locked at the next start", false,
         UnreadableTable::LockedByAnotherConnection},
    };
}
