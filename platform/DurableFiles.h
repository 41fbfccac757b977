#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Stand-in for the Windows file calls of an installation that must stay true
// across a kill or a power cut and must never reach out of its folder:
// handles opened relative to the folder's handle with
// FILE_FLAG_OPEN_REPARSE_POINT, FlushFileBuffers, SetFileInformationByHandle
// (rename, hard link, disposition), CreateDirectoryW, CopyFileW.
//
// One object is one folder, opened once. Every path it takes is relative to
// that folder: names separated by "/", none of them empty, "." or "..". Each
// folder on the way is opened without following a link, and a link there
// fails the call ("… 是链接，不跟随"), so nothing outside the folder is ever
// read, written, moved or removed, whatever the folders below it were made
// into. The last name is never followed either: a call on a link acts on the
// link itself. Each call returns false with the reason in *error. One thread
// at a time.
class DurableFiles
{
public:
    enum class Kind {
        Missing,
        File,
        Folder,
        Link,
        Other,
    };
    struct Entry
    {
        Kind kind = Kind::Missing;
        // The permission bits (07777).
        unsigned mode = 0;
        // How many names the file has (a hard link is one more).
        unsigned links = 0;
        // Whether the user the process runs as owns it.
        bool own = false;
        // When its contents last changed, in milliseconds since the epoch.
        qint64 modifiedMs = 0;
    };

    explicit DurableFiles(const QString &folder);
    ~DurableFiles();
    DurableFiles(const DurableFiles &) = delete;
    DurableFiles &operator=(const DurableFiles &) = delete;

    // The folder and the path, for messages.
    QString pathOf(const QString &path) const;

    // What has the name (Missing when nothing has, a folder on the way
    // included); false when the way to it cannot be walked.
    bool stat(const QString &path, Entry *entry, QString *error) const;
    // The names in the folder at the path (the empty path: this folder),
    // without "." and "..", a link on the way failing the call.
    bool list(const QString &path, QStringList *names, QString *error) const;
    // The file opened for appending, made (owner-writable, readable by all)
    // when missing, for a log that stays open; the caller closes the
    // descriptor. Anything but a regular file with one name is refused
    // (-1): written through a second name, the data would land in whatever
    // file that name was made for.
    int openAppend(const QString &path, QString *error);
    // The file opened for reading and writing where it stands (never made),
    // for a file rewritten in place; the caller closes the descriptor.
    // Anything but a regular file with one name is refused (-1), as by
    // openAppend, without blocking on a FIFO.
    int openExisting(const QString &path, QString *error);
    // Appends data to the file (as openAppend opens it) and forces it to
    // disk before returning.
    bool appendSynced(const QString &path, const QByteArray &data, QString *error);
    // Cuts the file (a regular file with one name) to its first `size` bytes
    // and forces that to disk.
    bool truncateSynced(const QString &path, qint64 size, QString *error);
    // Writes a file that must not exist yet with the given permission bits
    // and forces it to disk.
    bool writeNew(const QString &path, const QByteArray &data, unsigned mode, QString *error);
    // Makes a file that must not exist yet with the given permission bits
    // and opens it for reading and writing, for a file written piece by
    // piece (writeTo); the caller closes the descriptor.
    int createNew(const QString &path, unsigned mode, QString *error);
    // Writes all of data at the position of a descriptor this object opened
    // for the path (which the fault and the message name).
    bool writeTo(int fd, const QString &path, const char *data, qint64 size, QString *error);
    // The file's bytes, when there are at most maxSize of them.
    bool read(const QString &path, qint64 maxSize, QByteArray *data, QString *error) const;
    // Reads up to `size` bytes at `offset` of a descriptor this object
    // opened for the path (which the fault and the message name), whatever
    // its position; *got tells how many there were before the file's end.
    bool readFrom(int fd, const QString &path, qint64 offset, char *data, qint64 size, qint64 *got,
                  QString *error) const;
    // Forces a file's data, or a folder's entries (names made, renamed or
    // removed in it), to disk; the empty path is the folder itself.
    bool sync(const QString &path, QString *error);
    // Renames from to to, replacing a file (or link) at to in one step.
    bool rename(const QString &from, const QString &to, QString *error);
    // A second name for the file (or the link itself) at existing.
    bool link(const QString &existing, const QString &newName, QString *error);
    // Copies a file with its permissions, or a link as a link, and forces the
    // copy to disk; to must not exist.
    bool copy(const QString &from, const QString &to, QString *error);
    // Removes a file or a link (never what a link points at).
    bool remove(const QString &path, QString *error);
    // Makes the folder with the given permission bits (also when a folder
    // is there already), and the folders on its way.
    bool makeFolders(const QString &path, unsigned mode, QString *error);
    // Removes an empty folder; *notEmpty tells a folder that holds something.
    bool removeFolder(const QString &path, QString *error, bool *notEmpty = nullptr);
    // Removes the folder and everything below it, links as links.
    bool removeTree(const QString &path, QString *error);
    bool setPermissions(const QString &path, unsigned mode, QString *error);

    // The error number (errno) of the calling thread's last call that
    // returned false, as GetLastError keeps it, so that a caller can tell a
    // full disk (ENOSPC, EDQUOT) from other failures; 0 when the call failed
    // by a judgement of its own (a link on the way, an invalid path, a file
    // with a second name). Read it right after the failed call.
    static int lastErrorNumber();

    // Tests only: consulted before each change the object makes on disk
    // ("append", "fsync", "truncate", "write", "rename", "link", "unlink",
    // "mkdir", "rmdir", "chmod") and before readFrom ("read") with the path;
    // a non-zero result fails the call with that error number. "fsync" comes
    // after the data is written; "made" right after writeNew or createNew
    // made its file, before anything else is done to it.
    std::function<int(const char *call, const QString &path)> faultForTests;

private:
    // The folder holding the path's last name, opened one folder at a time
    // from this folder without following a link, and that name; -1 when the
    // way cannot be walked (*missing: because a folder on it is not there).
    int openParent(const QString &path, QByteArray *leaf, QString *error, bool *missing = nullptr) const;
    // The file at the path opened without following a link (made with
    // createMode, narrowed by the umask, under O_CREAT), after the fault for
    // `call` if any; -1 with the reason in *error.
    int openFile(const QString &path, int flags, const char *call, QString *error, unsigned createMode = 0644) const;
    // The same for writing into a file that may exist: only a regular file
    // with one name is opened.
    int openSoleFile(const QString &path, int flags, const char *call, QString *error) const;
    int fault(const char *call, const QString &path) const;
    // Walks the way to the name, then acts with its folder and last name.
    using OneName = std::function<bool(int parent, const QByteArray &leaf)>;
    bool withName(const QString &path, const char *call, QString *error, const OneName &act);
    // The same for two names.
    using TwoNames = std::function<bool(int fromParent, const QByteArray &fromLeaf, int toParent,
                                        const QByteArray &toLeaf)>;
    bool withTwoNames(const QString &from, const QString &to, const char *call, QString *error, const TwoNames &act);
    bool removeTreeAt(int parent, const QByteArray &name, const QString &shown, QString *error);

    QString m_folder;
    int m_fd = -1;
    int m_openErrno = 0;
};
