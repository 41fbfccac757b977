#pragma once

#include <QLockFile>
#include <QString>

// The lock Qt's own INI writer takes around every write of a file
// (QSettings: a QLockFile "<file>.lock" holding the writer's process id),
// taken by a writer of the same file that is no QSettings, so that it and
// the programs writing the file through Qt (an older client) never write
// over each other's changes.
//
// Qt waits on a lock whose holder lives for up to 30 s, and takes a lock file
// without a holder's line (a writer killed between making the file and
// writing its line) for one only when it is 30 s old: a save behind such a
// file would wait half a minute. Here the wait is the caller's, and such a
// file is what it is: Qt writes the line right after it makes the file, so
// one still without it a second later is removed (the user's own regular
// file only, never through a link). A holder Qt judges gone (its process
// ended) Qt's own rule removes.
//
// One thread; the lock is held until the object is destroyed.
class QtIniLock
{
public:
    enum class Result {
        Locked,
        // A live writer holds it.
        HeldElsewhere,
        Failed,
    };

    // The lock of the INI file at the path (the name Qt is given, a link's
    // own included).
    explicit QtIniLock(const QString &iniPath);

    QString path() const { return m_path; }

    // Takes the lock, waiting up to waitMs (a monotonic clock) while a live
    // writer holds it; Failed at once (with the reason, naming the file)
    // when the file cannot be made, or is no regular file of one name (a
    // FIFO, a folder, a link, a hard link).
    Result lockWithin(int waitMs, QString *error);

private:
    // Whether nothing, or a regular file of one name, has the lock's name;
    // the reason when not.
    bool soleFileOrNone(QString *error) const;
    // Removes a file without a holder's line made more than a second ago;
    // whether one was.
    bool removeKilledWritersFile();

    QString m_path;
    QLockFile m_lock;
};
