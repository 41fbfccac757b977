#pragma once

#include <QByteArray>
#include <QString>

// Stand-in for the Windows file calls of an installation that must stay
// true across a kill or a power cut (FlushFileBuffers, MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, CreateHardLinkW,
// CopyFileW, DeleteFileW, RemoveDirectoryW). None follows a link at the path
// it acts on. Each returns false with the system's reason in *error. Any
// thread.
class DurableFiles
{
public:
    // Appends data to the file (created owner-writable, readable by all when
    // missing) and forces it to disk before returning.
    static bool appendSynced(const QString &path, const QByteArray &data, QString *error);
    // Forces a file's data, or a folder's entries (names made, renamed or
    // removed in it), to disk.
    static bool sync(const QString &path, QString *error);
    // Renames from to to, replacing a file (or link) at to in one step.
    static bool rename(const QString &from, const QString &to, QString *error);
    // A second name for the file (or the link itself) at existing.
    static bool link(const QString &existing, const QString &newName, QString *error);
    // Copies a file with its permissions, or a link as a link, and forces the
    // copy to disk; to must not exist.
    static bool copy(const QString &from, const QString &to, QString *error);
    // Removes a file or a link (never what a link points at).
    static bool remove(const QString &path, QString *error);
    // Removes an empty folder.
    static bool removeFolder(const QString &path, QString *error);
    // Whether anything, a dangling link included, has this name.
    static bool exists(const QString &path);
};
