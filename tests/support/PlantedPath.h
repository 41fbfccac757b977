#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <vector>

#include <sys/stat.h>

// What may stand at a file's path instead of the file the client wrote
// there: a link to another file, a link to nothing, a FIFO (whose plain
// open for reading waits for a writer), a folder. Each is a file that
// cannot be read, not a missing one, and nothing is written through it.
struct PlantedPath
{
    enum What
    {
        LinkToFile,
        DanglingLink,
        Fifo,
        Folder,
    };

    const char *name;
    What what;

    static std::vector<PlantedPath> all()
    {
        return {{"a link to another file", LinkToFile},
                {"a link to nothing", DanglingLink},
                {"a FIFO", Fifo},
                {"a folder", Folder}};
    }

    // Puts it at path, removing what was there; a link points at outside,
    // which holds outsideBytes for LinkToFile and is missing otherwise.
    bool plant(const QString &path, const QString &outside, const QByteArray &outsideBytes) const
    {
        remove(path);
        QFile::remove(outside);
        switch (what) {
        case LinkToFile: {
            QFile target(outside);
            if (!target.open(QIODevice::WriteOnly) || target.write(outsideBytes) != outsideBytes.size())
                return false;
            target.close();
            return QFile::link(outside, path);
        }
        case DanglingLink:
            return QFile::link(outside, path);
        case Fifo:
            return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
        case Folder:
            return QDir().mkpath(path);
        }
        return false;
    }

    // Whatever stands at path, a link as a link.
    static void remove(const QString &path)
    {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }

    // Whether it still stands at path as it was put there, and nothing
    // went through it: the file a link points at holds outsideBytes still,
    // and nothing was made where a link to nothing points.
    bool untouched(const QString &path, const QString &outside, const QByteArray &outsideBytes) const
    {
        QFile target(outside);
        const bool opened = target.open(QIODevice::ReadOnly);
        return standsAt(path)
            && (what == LinkToFile ? opened && target.readAll() == outsideBytes : !QFileInfo::exists(outside));
    }

    // Whether the planted thing still stands as it was put there.
    bool standsAt(const QString &path) const
    {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        switch (what) {
        case LinkToFile:
        case DanglingLink:
            return S_ISLNK(info.st_mode);
        case Fifo:
            return S_ISFIFO(info.st_mode);
        case Folder:
            return S_ISDIR(info.st_mode);
        }
        return false;
    }
};
