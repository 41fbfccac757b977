/*
 * Reads, replaces, sets aside, copies and cleans up one named file and its neighbours in one
 * folder. Each operation builds its own DurableFiles on that folder and hands it the test faults.
 * Changes to names are followed by a sync of the folder, and output paths are filled in only after
 * it. The patterns of temporaryNames and keptNames have to match the names that replace and
 * freeName build, or leftovers and kept files are no longer found.
 */
#include "util/PrivateFile.h"

#include "platform/DurableFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <utility>

namespace {

// Given to new files and also required of leftovers by removeTemporaries: after a change here,
// temporaries made with the old mode would stay.
constexpr unsigned kOwnerOnly = 0600;
// Names tried beside a file moved aside within the same second.
constexpr int kAsideNames = 100;
// Temporary names tried; one taken is another process's replacement.
constexpr int kTemporaryNames = 16;

} // namespace

PrivateFile::PrivateFile(const QString &path, qint64 maxSize, Faults faults)
    : m_path(path)
    , m_folder(QFileInfo(path).absolutePath())
    , m_name(QFileInfo(path).fileName())
    , m_maxSize(maxSize)
    , m_faults(std::move(faults))
{
}

PrivateFile::Read PrivateFile::read(QByteArray *data, QString *error) const
{
    // Cleared first, so a missing file does not leave the caller's earlier bytes in place.
    data->clear();
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    DurableFiles::Entry entry;
    if (!files.stat(m_name, &entry, error)) {
        // The file's folder is not made yet (a replacement makes it).
        return DurableFiles::lastErrorNumber() == ENOENT ? Read::Missing : Read::Unreadable;
    }
    // In an existing folder a free name is a successful stat of kind Missing; only the missing
    // folder arrives as a failed stat.
    if (entry.kind == DurableFiles::Kind::Missing)
        return Read::Missing;
    if (entry.kind != DurableFiles::Kind::File) {
        *error = QStringLiteral("不是普通文件");
        return Read::Unreadable;
    }
    return files.read(m_name, m_maxSize, data, error) ? Read::Found : Read::Unreadable;
}

PrivateFile::Read PrivateFile::readOwnerOnly(QByteArray *data, QString *error, bool *narrowed)
{
    *narrowed = false;
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    DurableFiles::Entry entry;
    // The mask keeps the group and other bits: 0644 & 077 is 044, so the file is narrowed, while
    // 0600 gives 0 and is left alone. A failed stat falls through to read, which looks again and
    // reports it.
    if (files.stat(m_name, &entry, error) && entry.kind == DurableFiles::Kind::File && (entry.mode & 077) != 0) {
        if (!files.setPermissions(m_name, kOwnerOnly, error)) {
            // This path never reaches read, which would have cleared the data.
            data->clear();
            return Read::Unreadable;
        }
        *narrowed = true;
    }
    return read(data, error);
}

bool PrivateFile::replace(const QByteArray &data, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("无法创建文件夹%1").arg(m_folder);
        return false;
    }
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    // Only a taken name leads to another round; any other failure ends the replacement at once.
    for (int n = 0; n < kTemporaryNames; ++n) {
        // Padded to eight digits, as temporaryNames expects: 0x1a2b becomes 00001a2b.
        const QString temporary =
            m_name + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (files.writeNew(temporary, data, kOwnerOnly, error)) {
            // A failed rename falls through to the removal below, so the new bytes do not stay
            // behind under the temporary name.
            if (files.rename(temporary, m_name, error))
                return files.sync(QString(), error);
        } else if (DurableFiles::lastErrorNumber() == EEXIST) {
            // The taken name belongs to someone else, so this must skip the removal below.
            continue;
        }
        // The removal has its own error text, so the reason for the failed write or rename
        // survives in error.
        QString ignored;
        files.remove(temporary, &ignored);
        return false;
    }
    return false;
}

bool PrivateFile::freeName(const QString &kind, QString *name, QString *error) const
{
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    const QString stamp = m_name + QLatin1Char('.') + kind + QLatin1Char('-')
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // The first name has no number, so the next ones tried end in -2, -3 and so on up to -100.
    for (int n = 1; n <= kAsideNames; ++n) {
        *name = n == 1 ? stamp : stamp + QStringLiteral("-%1").arg(n);
        DurableFiles::Entry entry;
        if (!files.stat(*name, &entry, error))
            return false;
        if (entry.kind == DurableFiles::Kind::Missing)
            return true;
    }
    *error = QStringLiteral("旁边已有%1个同名的移开文件").arg(kAsideNames);
    return false;
}

bool PrivateFile::moveAside(QString *aside, QString *error)
{
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    QString name;
    // The steps run left to right and stop at the first failure. When only the sync fails, the
    // file has already moved but aside is not set.
    if (!freeName(QStringLiteral("damaged"), &name, error) || !files.rename(m_name, name, error)
        || !files.sync(QString(), error))
        return false;
    *aside = files.pathOf(name);
    return true;
}

QRegularExpression PrivateFile::temporaryNames() const
{
    // The name is escaped so that its dots match only dots, and anchored so that a longer name
    // containing it does not match.
    return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(m_name)
                                                                  + QStringLiteral("\\.new-[0-9a-f]{8}")));
}

QRegularExpression PrivateFile::keptNames(const QString &kind) const
{
    // The fourteen digits are freeName's time stamp, the optional group its number for a name
    // already taken.
    return QRegularExpression(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(m_name + QLatin1Char('.') + kind) + QStringLiteral("-\\d{14}(-\\d+)?")));
}

bool PrivateFile::removeBeside(const QString &path, QString *error)
{
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    // Only the last part of the path counts: whatever folder it names, the removal happens in this
    // file's folder.
    return files.remove(QFileInfo(path).fileName(), error) && files.sync(QString(), error);
}

bool PrivateFile::ownFilesBeside(const QRegularExpression &names, QStringList *paths, QString *error) const
{
    paths->clear();
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    QStringList all;
    // A folder not made yet holds no files, so that is success with an empty list.
    if (!files.list(QString(), &all, error))
        return DurableFiles::lastErrorNumber() == ENOENT;
    for (const QString &name : qAsConst(all)) {
        DurableFiles::Entry entry;
        QString unused;
        // A file that cannot be examined is left out rather than failing the whole listing.
        if (names.match(name).hasMatch() && files.stat(name, &entry, &unused)
            && entry.kind == DurableFiles::Kind::File && entry.own && entry.links == 1)
            *paths << files.pathOf(name);
    }
    return true;
}

bool PrivateFile::removeTemporaries(QStringList *removed, QString *error)
{
    removed->clear();
    QStringList paths;
    if (!ownFilesBeside(temporaryNames(), &paths, error))
        return false;
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    bool all = true;
    for (const QString &path : qAsConst(paths)) {
        const QString name = QFileInfo(path).fileName();
        DurableFiles::Entry entry;
        QString unused;
        // Examined again because ownFilesBeside returns paths only and does not test the mode.
        if (!files.stat(name, &entry, &unused) || entry.mode != kOwnerOnly)
            continue;
        // One failed removal does not stop the others, but makes the result false.
        if (files.remove(name, error))
            *removed << path;
        else
            all = false;
    }
    return all && (removed->isEmpty() || files.sync(QString(), error));
}

bool PrivateFile::keepCopy(const QByteArray &data, const QString &kind, QString *copy, QString *error)
{
    // Unlike replace, this does not make the folder; when it is missing, freeName fails at its
    // first stat.
    DurableFiles files(m_folder);
    files.faultForTests = m_faults;
    QString name;
    // Made with O_EXCL: a name another process took meanwhile fails, never
    // written over.
    if (!freeName(kind, &name, error) || !files.writeNew(name, data, kOwnerOnly, error)
        || !files.sync(QString(), error))
        return false;
    *copy = files.pathOf(name);
    return true;
}
