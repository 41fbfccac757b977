#pragma once

#include <QString>

// Stand-in for files made with FILE_ATTRIBUTE_TEMPORARY on Windows, which
// stay in memory unless it runs short: the folder of short-lived files that
// no disk need ever see (Qt's own writer forces every file it writes to disk,
// which a file read back at once and removed does not need), the system's
// memory file system when there is one (/dev/shm), else its temporary
// folder.
//
// Any thread.
class MemoryFolder
{
public:
    static QString path();
};
