#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A memory folder (/dev/shm) of a child process's own: the child runs in a
// mount namespace of its own ("unshare", as root or in a user namespace), in
// which it mounts a 64 KiB memory file system there, as a private tmpfs of a
// user's session is, and fills it, makes it read-only and gives it room
// again; the machine's own /dev/shm is never touched.
class PrivateMemoryFolder
{
public:
    static const char *const path;

    // The command a child is started through.
    static QStringList through();
    // Whether a child that ended did not run because no mount namespace was
    // had (what unshare said in *said).
    static bool refused(QProcess &child, QString *said);

    // In the child: mounts the folder; false with the reason.
    static bool mount(bool readOnly, QString *error);
    // Fills it until no byte more is written.
    static bool fill(QString *error);
    // Removes what fill wrote.
    static bool makeRoom(QString *error);
    // Mounts it writable again.
    static bool makeWritable(QString *error);
};
