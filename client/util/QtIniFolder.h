#pragma once

#include <QString>

#include <functional>

// The folder of the process's own in memory (MemoryFolder) through which
// Qt's INI reader and writer get the texts they work on (QtIniText):
// "qt-ini-<process id>-" and six random characters, owner-only, locked
// (FileLock on the folder) for as long as the process has it.
//
// A failure here is the reader's own, never a fault of a text handed to it:
// a folder removed while the process runs (a cleaner, a logout's removal of
// the user's shared memory) is made again at the next call, and one that
// cannot be made now (the memory folder full or unwritable, the temporary
// folder missing) fails only that call.
//
// Those texts may be an older client's settings file with a password in
// clear, and a process killed in a call leaves its file: the first folder a
// process makes comes after those of this user's ended processes (their
// locks free) are removed, and after what a killed call left in a folder of
// the form an earlier version made ("qt-ini-" and six characters, which
// holds no lock: only files older than any call are taken from it). The
// process's own folder is removed when it ends normally.
//
// Any thread.
class QtIniFolder
{
public:
    // A path of a name never used before in the process, in the folder; empty
    // with the reason when the folder cannot be had now.
    static QString freshPath(QString *error);

    // Tests only: called with each folder made, before it is locked (the
    // moment another process's sweep may take it).
    static std::function<void(const QString &made)> madeForTests;
};
