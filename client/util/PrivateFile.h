#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A small file of the user's that is its owner's alone from its first byte
// and is replaced whole: the new bytes go into a file made owner-only under
// a temporary name beside it ("<name>.new"), are forced to disk and renamed
// over the old file, and the folder is forced to disk; a crash leaves the
// old file or the new one, never a part of either. The name itself is never followed: a link there reads as no
// file of its own (Unreadable) and is replaced, not written through. Plain
// file calls (DurableFiles) on the file's folder, which a replacement makes
// when it is missing. One thread at a time.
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
    // Makes or replaces the file with the data; false with the reason, the
    // old file then as it was (or replaced already, when only forcing the
    // folder to disk failed).
    bool replace(const QByteArray &data, QString *error);
    // Moves whatever has the name to a name beside it that says when
    // ("<name>.damaged-yyyyMMddHHmmss", a number added when that is taken),
    // never over another file.
    bool moveAside(QString *aside, QString *error);

private:
    QString m_path;
    QString m_folder;
    QString m_name;
    qint64 m_maxSize;
    Faults m_faults;
};
