#include "PackageInstaller.h"

#include "InstallJournal.h"

#include "platform/DurableFiles.h"
#include "util/ZipArchiveReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

const QString kStagingPattern = QStringLiteral(".update-*");

// Readable by everyone, writable by the owner only.
constexpr QFile::Permissions kFilePermissions = QFile::ReadOwner | QFile::WriteOwner
        | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kExecutablePermissions = kFilePermissions | QFile::ExeOwner
        | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

// The server chose the name: anything but printable ASCII is shown encoded.
QString printableName(const QByteArray &rawName)
{
    return QString::fromLatin1(rawName.toPercentEncoding("/.:-_~ !()[]{}+,;=@$&'*"));
}

QString parentOf(const QString &relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

} // namespace

const QStringList &PackageInstaller::programNames()
{
    static const QStringList names{QStringLiteral("VorbekClient"), QStringLiteral("Updater")};
    return names;
}

PackageInstaller::PackageInstaller(const QString &installDir)
    : m_installDir(QDir::cleanPath(QDir(installDir).absolutePath()))
{
}

PackageInstaller::~PackageInstaller()
{
    removeStaging();
}

bool PackageInstaller::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool PackageInstaller::createStaging()
{
    m_staging = std::make_unique<QTemporaryDir>(m_installDir + QStringLiteral("/.update-XXXXXX"));
    if (!m_staging->isValid()) {
        const QString reason = m_staging->errorString();
        m_staging.reset();
        return fail(QStringLiteral("无法在%1创建临时文件夹:%2").arg(m_installDir, reason));
    }
    // Removed by removeStaging(), which knows when it must be kept.
    m_staging->setAutoRemove(false);
    m_journal = std::make_unique<InstallJournal>(m_installDir, m_staging->path());
    // A second try, as a folder just made may be briefly held by a scanner.
    const QString temp = m_journal->tempFolder();
    if (!QDir().mkdir(temp) && !QDir().mkdir(temp) && !hasStagingSubfolder())
        return fail(QStringLiteral("无法创建临时子文件夹:%1").arg(temp));
    return true;
}

QString PackageInstaller::stagingPath() const
{
    return m_staging ? m_staging->path() : QString();
}

bool PackageInstaller::hasStagingSubfolder() const
{
    return m_journal && QFileInfo(m_journal->tempFolder()).isDir();
}

bool PackageInstaller::keepPackage(const QByteArray &package)
{
    QFile file(QDir(stagingPath()).filePath(QStringLiteral("update.zip")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(package) != package.size())
        return fail(QStringLiteral("无法写入%1:%2").arg(file.fileName(), file.errorString()));
    return true;
}

bool PackageInstaller::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0x7f)
            return false;
    }
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool PackageInstaller::unpack(const QByteArray &package)
{
    // A refusal with its reason, never an exception: the caller must live to
    // remove the staging folder.
    try {
        return unpackEntries(package);
    } catch (const std::exception &error) {
        return fail(QStringLiteral("更新包无法解压:%1").arg(QString::fromLocal8Bit(error.what())));
    }
}

bool PackageInstaller::unpackEntries(const QByteArray &package)
{
    if (!hasStagingSubfolder())
        return fail(QStringLiteral("没有临时文件夹"));
    ZipArchiveReader reader(package, kMaxContentSize);
    if (!reader.readDirectory())
        return fail(QStringLiteral("更新包无法读取:%1").arg(reader.errorText()));

    // Every name is judged before the first byte is written.
    QSet<QString> seen;
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        const QString shown = printableName(entry.rawName);
        if (entry.isSymLink)
            return fail(QStringLiteral("更新包含有链接%1，整个包已拒绝").arg(shown));
        if (!isSafeEntryName(entry.name) || entry.rawName.contains('\0'))
            return fail(QStringLiteral("更新包含有不安全的路径%1，整个包已拒绝").arg(shown));
        QString key = entry.name;
        if (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (seen.contains(key))
            return fail(QStringLiteral("更新包中%1出现多次，整个包已拒绝").arg(shown));
        seen.insert(key);
    }

    const QDir temp(m_journal->tempFolder());
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        if (entry.isDir) {
            const QString relative = entry.name.chopped(1);
            if (!temp.mkpath(relative))
                return fail(QStringLiteral("无法创建临时文件夹%1").arg(temp.filePath(relative)));
            m_folders.append(relative);
            continue;
        }
        QByteArray data;
        if (!reader.readEntry(entry, &data))
            return fail(QStringLiteral("更新包无法解压%1:%2").arg(printableName(entry.rawName), reader.errorText()));
        const QString staged = temp.filePath(entry.name);
        if (!temp.mkpath(parentOf(entry.name).isEmpty() ? QStringLiteral(".") : parentOf(entry.name)))
            return fail(QStringLiteral("无法创建临时文件夹%1").arg(QFileInfo(staged).path()));
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
            return fail(QStringLiteral("无法写入临时文件%1:%2").arg(staged, file.errorString()));
        }
        file.close();
        // On disk before the journal may say it was moved into place.
        QString error;
        if (!DurableFiles::sync(staged, &error))
            return fail(QStringLiteral("无法写入临时文件%1:%2").arg(staged, error));
        StagedFile staged_file;
        staged_file.name = entry.name;
        const QFileInfo existing(m_installDir + QLatin1Char('/') + entry.name);
        staged_file.executable = programNames().contains(entry.name)
                || (!existing.isSymLink() && existing.isFile() && existing.permission(QFile::ExeOwner));
        if (!QFile::setPermissions(staged, staged_file.executable ? kExecutablePermissions
                                                                  : kFilePermissions))
            return fail(QStringLiteral("无法设置文件权限:%1").arg(staged));
        m_files.append(staged_file);
    }
    return true;
}

bool PackageInstaller::ensureFolder(const QString &relative)
{
    if (relative.isEmpty())
        return true;
    const QString parent = parentOf(relative);
    if (!ensureFolder(parent))
        return false;
    const QString path = m_installDir + QLatin1Char('/') + relative;
    const QFileInfo info(path);
    // A link would take the files below it out of the installation.
    if (info.isSymLink())
        return fail(QStringLiteral("%1是链接，安装时不跟随链接").arg(path));
    if (info.isDir())
        return true;
    if (info.exists())
        return fail(QStringLiteral("%1已存在且不是文件夹").arg(path));
    if (!m_journal->record(InstallJournal::Step::MakeFolder, relative))
        return fail(m_journal->errorText());
    if (!QDir().mkdir(path))
        return fail(QStringLiteral("无法创建文件夹%1").arg(path));
    checkpoint();
    m_changedFolders.insert(QFileInfo(path).path());
    if (!QFile::setPermissions(path, kExecutablePermissions))
        return fail(QStringLiteral("无法设置文件夹权限:%1").arg(path));
    return true;
}

bool PackageInstaller::install()
{
    if (!m_journal)
        return fail(QStringLiteral("没有临时文件夹"));
    checkpoint();
    m_journal->onCheckpoint = onCheckpoint;
    try {
        if (m_journal->begin() && placeFiles() && commit())
            return true;
        if (m_error.isEmpty())
            m_error = m_journal->errorText();
    } catch (const std::exception &error) {
        fail(QStringLiteral("无法安装更新:%1").arg(QString::fromLocal8Bit(error.what())));
    }
    if (m_journal->rollBack())
        return false;
    // The backup and the journal stay, for the user and for the next start.
    m_notRestored = m_journal->notRestored();
    m_keepStaging = true;
    return fail(m_error + QLatin1Char('\n') + m_journal->errorText());
}

bool PackageInstaller::placeFiles()
{
    for (const QString &folder : qAsConst(m_folders)) {
        if (!ensureFolder(folder))
            return false;
    }
    for (const StagedFile &file : qAsConst(m_files)) {
        if (!placeFile(file))
            return false;
    }
    return true;
}

bool PackageInstaller::placeFile(const StagedFile &file)
{
    const QString target = m_journal->installedFile(file.name);
    if (!ensureFolder(parentOf(file.name)))
        return false;
    const QFileInfo existing(target);
    if (existing.isDir() && !existing.isSymLink())
        return fail(QStringLiteral("%1是文件夹，无法替换").arg(target));
    QString error;
    if (existing.exists() || existing.isSymLink()) {
        // The old file stays reachable under the backup name, so the
        // rename below replaces it in one step and a rollback restores it.
        const QString kept = m_journal->backupFile(file.name);
        QDir().mkpath(QFileInfo(kept).path());
        if (!m_journal->record(InstallJournal::Step::BackUp, file.name))
            return fail(m_journal->errorText());
        if (!DurableFiles::link(target, kept, &error) && !DurableFiles::copy(target, kept, &error))
            return fail(QStringLiteral("无法备份%1:%2").arg(target, error));
        // The backup's name, and the folders made for it, are on disk
        // before the journal may say the file was replaced.
        for (QString folder = QFileInfo(kept).path(); folder.startsWith(stagingPath()); folder = QFileInfo(folder).path()) {
            if (!DurableFiles::sync(folder, &error))
                return fail(QStringLiteral("无法备份%1:%2").arg(target, error));
        }
        checkpoint();
    }
    if (!m_journal->record(InstallJournal::Step::Place, file.name))
        return fail(m_journal->errorText());
    if (!DurableFiles::rename(m_journal->stagedFile(file.name), target, &error))
        return fail(QStringLiteral("无法写入%1:%2").arg(target, error));
    checkpoint();
    m_changedFolders.insert(existing.path());
    return true;
}

bool PackageInstaller::commit()
{
    // Every rename on disk before the journal says the installation is whole.
    QString error;
    for (const QString &folder : qAsConst(m_changedFolders)) {
        if (!DurableFiles::sync(folder, &error))
            return fail(QStringLiteral("无法写入磁盘%1:%2").arg(folder, error));
    }
    return m_journal->record(InstallJournal::Step::Commit) || fail(m_journal->errorText());
}

void PackageInstaller::checkpoint()
{
    if (onCheckpoint)
        onCheckpoint();
}

QString PackageInstaller::backupFolder() const
{
    return m_journal ? m_journal->backupFolder() : QString();
}

bool PackageInstaller::removeStaging()
{
    if (!m_staging || m_keepStaging)
        return true;
    QString error;
    const bool removed = discardStaging(m_staging->path(), &error);
    m_staging.reset();
    return removed || fail(error);
}

bool PackageInstaller::discardStaging(const QString &path, QString *error)
{
    // Without its journal the folder says nothing about the installation, so
    // a removal cut short leaves nothing the next start would act on.
    const QString journal = InstallJournal(QString(), path).journalFile();
    if (DurableFiles::exists(journal)
        && (!DurableFiles::remove(journal, error) || !DurableFiles::sync(path, error))) {
        *error = QStringLiteral("无法删除%1:%2").arg(journal, *error);
        return false;
    }
    if (QDir(path).removeRecursively())
        return true;
    *error = QStringLiteral("无法删除临时文件夹%1").arg(path);
    return false;
}

PackageInstaller::Recovery PackageInstaller::recoverInterrupted(const QString &installDir)
{
    Recovery recovery;
    const QDir dir(QDir::cleanPath(QDir(installDir).absolutePath()));
    const QStringList folders = dir.entryList(QStringList{kStagingPattern},
                                              QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        const QString staging = dir.filePath(name);
        InstallJournal journal(dir.path(), staging);
        if (!journal.load() || (journal.exists() && !journal.committed() && !journal.rollBack())) {
            recovery.notRestored = journal.notRestored();
            recovery.backupFolder = journal.backupFolder();
            recovery.errorText = journal.errorText();
            return recovery;
        }
        QStringList &done = !journal.exists() ? recovery.removed
                : journal.committed()         ? recovery.finished
                                              : recovery.rolledBack;
        done.append(staging);
        QString error;
        if (!discardStaging(staging, &error))
            recovery.notRemoved.append(error);
    }
    return recovery;
}
