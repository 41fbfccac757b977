#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

// A small file of the user's that is its owner's alone from its first byte
// and is replaced whole: the new bytes go into a file made owner-only under
// a temporary name of its own beside it ("<name>.new-<random>", so that two
// processes replacing the file at once never share one), are forced to disk
// and renamed over the old file, and the folder is forced to disk; a crash
// leaves the old file or the new one, never a part of either (and, killed
// between the making and the rename, its temporary). The name itself is
// never followed: a link there reads as no file of its own (Unreadable) and
// is replaced, not written through. Plain file calls (DurableFiles) on the
// file's folder, which a replacement makes when it is missing. One thread at
// a time; a caller that replaces what it read holds its own lock across
// processes.
class PrivateFile
{
public:
    enum class Read { Missing, Found, Unreadable };
    // Tests only: DurableFiles::faultForTests for every file call.
    using Faults = std::function<int(const char *call, const QString &path)>;

    // A file of more than maxSize bytes is Unreadable.
    PrivateFile(const QString &path, qint64 maxSize, Faults faults = Faults());

    QString path() const { return m_path; }

    // The file's bytes; Missing when nothing has the name, its folder not
    // made yet included; Unreadable (with the reason) for anything but a
    // regular file that reads whole.
    Read read(QByteArray *data, QString *error) const;
    // The same, a regular file that others may read or write made its
    // owner's alone first (*narrowed tells); one that cannot be is
    // Unreadable.
    Read readOwnerOnly(QByteArray *data, QString *error, bool *narrowed);
    // Makes or replaces the file with the data; false with the reason, the
    // old file then as it was (or replaced already, when only forcing the
    // folder to disk failed).
    bool replace(const QByteArray &data, QString *error);
    // Moves whatever has the name to a name beside it that says when
    // ("<name>.damaged-yyyyMMddHHmmss", a number added when that is taken),
    // never over another file.
    bool moveAside(QString *aside, QString *error);
    // Writes the data, forced to disk and owner-only from its first byte, as
    // a new file beside this one named as moveAside names, with `kind` in
    // place of "damaged" ("<name>.<kind>-yyyyMMddHHmmss"), never over another.
    bool keepCopy(const QByteArray &data, const QString &kind, QString *copy, QString *error);
    // The user's own regular files of one name (never a link, nor a file
    // with a second name) beside this one whose names the pattern matches
    // whole, by path.
    bool ownFilesBeside(const QRegularExpression &names, QStringList *paths, QString *error) const;
    // Removes what a replacement of this file killed before its rename left,
    // and only that: files named "<name>.new-" and eight hexadecimal digits
    // that are the user's own regular files of one name, owner-only as a
    // replacement makes them (a file a person named so, readable by others,
    // stays). Only while no replacement can be under way (the caller's lock
    // across processes held). *removed names the ones removed.
    bool removeTemporaries(QStringList *removed, QString *error);
    // The names moveAside ("damaged") and keepCopy give beside this file.
    QRegularExpression keptNames(const QString &kind) const;
    // Removes the name of the path beside this one (a link as a link, never
    // what it names) and forces the folder to disk.
    bool removeBeside(const QString &path, QString *error);

private:
    // The names of the temporaries replacements of this file make beside it.
    QRegularExpression temporaryNames() const;
    // A name beside the file that nothing has, of the kind and the time.
    bool freeName(const QString &kind, QString *name, QString *error) const;

    QString m_path;
    QString m_folder;
    QString m_name;
    qint64 m_maxSize;
    Faults m_faults;
};
