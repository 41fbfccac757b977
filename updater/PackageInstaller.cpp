/*
 * Unpacks a package into a staging folder and moves its files into the installation under a
 * journal, so that a run that fails or is cut short can be undone. createStaging() comes first, as
 * it makes the journal the later steps need; the package file is then written and read back,
 * unpack() fills the lists of folders and staged files, and install() works through those lists
 * and commits. Each change to the installation is recorded before it is made, and the folders it
 * touched are gathered for syncing before the commit. A flag set by install() decides whether
 * removeStaging() may delete the folder. recoverInterrupted() stands apart from this path and
 * settles staging folders that earlier runs left behind.
 */
#include "PackageInstaller.h"

#include "InstallJournal.h"
#include "PackageFile.h"

#include "platform/DurableFiles.h"
#include "util/ZipArchiveReader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <exception>

namespace {

// Readable by everyone, writable by the owner only.
constexpr unsigned kFileMode = 0644;
constexpr unsigned kExecutableMode = 0755;
constexpr unsigned kFolderMode = 0755;
// The staging folder's own folders: the Updater's alone.
constexpr unsigned kStagingMode = 0700;
constexpr unsigned kOwnerExecutable = 0100;

// The server chose the name: anything but printable ASCII is shown encoded.
QString printableName(const QByteArray &rawName)
{
    // The percent sign is not among the characters kept, so it becomes %25 and cannot be confused
    // with an encoded byte: a line feed shows as %0A, while a literal "%0A" shows as %250A.
    return QString::fromLatin1(rawName.toPercentEncoding("/.:-_~ !()[]{}+,;=@$&'*"));
}

// "lib/qt/a.so" gives "lib/qt". A name without a slash gives an empty string, which stands for the
// installation directory itself in the code below.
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

const QString &PackageInstaller::lockFileName()
{
    static const QString name = QStringLiteral(".update.lock");
    return name;
}

const QString &PackageInstaller::logFileName()
{
    static const QString name = QStringLiteral("update.txt");
    return name;
}

const QString &PackageInstaller::stagingPrefix()
{
    static const QString prefix = QStringLiteral(".update-");
    return prefix;
}

// m_installDir is declared before m_files in the class and so is initialized first; DurableFiles
// is built from it, and swapping the two declarations would hand it an unset path.
PackageInstaller::PackageInstaller(const QString &installDir)
    : m_installDir(QDir::cleanPath(QDir(installDir).absolutePath()))
    , m_files(std::make_unique<DurableFiles>(m_installDir))
{
}

// The staging folder goes here whichever way the caller left, unless install() decided to keep it.
// A failure has no one to report to at this point.
PackageInstaller::~PackageInstaller()
{
    removeStaging();
}

void PackageInstaller::setFileFaultsForTests(const FileFaults &faults)
{
    m_files->faultForTests = faults;
}

bool PackageInstaller::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool PackageInstaller::createStaging()
{
    // QTemporaryDir replaces the six X with characters of its own choosing. The prefix must stay
    // in front, as recoverInterrupted() finds leftover folders by it.
    QTemporaryDir staging(m_installDir + QLatin1Char('/') + stagingPrefix() + QStringLiteral("XXXXXX"));
    if (!staging.isValid())
        return fail(QStringLiteral("无法在%1创建临时文件夹:%2").arg(m_installDir, staging.errorString()));
    // Removed by removeStaging(), which knows when it must be kept.
    staging.setAutoRemove(false);
    // Only the last component is kept, because the paths given to DurableFiles are relative to the
    // installation.
    m_stagingName = QFileInfo(staging.path()).fileName();
    m_journal = std::make_unique<InstallJournal>(*m_files, m_stagingName);
    // A second try, as a folder just made may be briefly held by a scanner.
    const QString temp = m_journal->tempFolder();
    QString error;
    if (!m_files->makeFolders(temp, kStagingMode, &error) && !m_files->makeFolders(temp, kStagingMode, &error))
        return fail(QStringLiteral("无法创建临时子文件夹%1:%2").arg(m_files->pathOf(temp), error));
    return true;
}

QString PackageInstaller::stagingPath() const
{
    return m_stagingName.isEmpty() ? QString() : m_files->pathOf(m_stagingName);
}

// Asks the disk and not just the object's state, so a subfolder removed since createStaging() is
// noticed before unpacking.
bool PackageInstaller::hasStagingSubfolder() const
{
    DurableFiles::Entry temp;
    QString error;
    return m_journal && m_files->stat(m_journal->tempFolder(), &temp, &error)
           && temp.kind == DurableFiles::Kind::Folder;
}

bool PackageInstaller::createPackageFile()
{
    if (!m_journal)
        return fail(QStringLiteral("没有临时文件夹"));
    m_package = std::make_unique<PackageFile>(*m_files, m_journal->downloadFile());
    return m_package->create() || fail(m_package->errorText());
}

bool PackageInstaller::appendToPackage(const char *data, qint64 size)
{
    if (!m_package)
        return fail(QStringLiteral("没有更新包文件"));
    return m_package->append(data, size) || fail(m_package->errorText());
}

PackageInstaller::PackageRead PackageInstaller::readPackage()
{
    return m_package ? readWith(m_package->readBack()) : readWith(PackageRead::Failed);
}

PackageInstaller::PackageRead PackageInstaller::packageStillAsRead()
{
    const PackageRead read = m_package ? readWith(m_package->stillAsRead()) : readWith(PackageRead::Failed);
    if (read == PackageRead::Done && onPackageCompared)
        onPackageCompared();
    return read;
}

// Passes the result through unchanged and only fills in the error text. The callers hand in Failed
// when there is no package file, which is why m_package is tested again here.
PackageInstaller::PackageRead PackageInstaller::readWith(PackageRead read)
{
    if (read != PackageRead::Done)
        fail(m_package ? m_package->errorText() : QStringLiteral("没有更新包文件"));
    return read;
}

// The array shares the memory of PackageFile's mapping. Use of it must end before removeStaging(),
// which drops the mapping even when the staging folder itself is kept.
QByteArray PackageInstaller::package() const
{
    return m_package ? m_package->bytes() : QByteArray();
}

bool PackageInstaller::keepPackage()
{
    if (!m_package)
        return fail(QStringLiteral("没有更新包文件"));
    const QString kept = m_journal->packageFile();
    QString error;
    if (!m_files->rename(m_package->path(), kept, &error))
        return fail(QStringLiteral("无法写入%1:%2").arg(m_files->pathOf(kept), error));
    // The open descriptor follows the file through the rename, but later reads and error texts
    // also use the path, so it has to be updated.
    m_package->movedTo(kept);
    return true;
}

// Refuses bad characters first, then looks at the name component by component, and last compares
// the top component with the reserved names.
bool PackageInstaller::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0x7f)
            return false;
    }
    QString path = name;
    // One trailing slash marks a folder and is dropped: "bin/" becomes the single part "bin". From
    // "bin//" a slash remains, which splits into "bin" and an empty part, and the name is refused.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    // Whatever their case: on the file system the Updater was made for,
    // Update.txt and update.txt are one file.
    const QString &top = parts.first();
    // Only the top component matters: "docs/update.txt" is accepted, while "Update.txt" and
    // ".UPDATE-x/a" are refused.
    return top.compare(lockFileName(), Qt::CaseInsensitive) != 0
           && top.compare(logFileName(), Qt::CaseInsensitive) != 0
           && !top.startsWith(stagingPrefix(), Qt::CaseInsensitive);
}

bool PackageInstaller::unpack(const QByteArray &package)
{
    // Whatever fails without saying otherwise is the package's.
    m_unpackFailure = UnpackFailure::BadPackage;
    // A refusal with its reason, never an exception: the caller must live to
    // remove the staging folder.
    try {
        if (!unpackEntries(package))
            return false;
    } catch (const std::exception &error) {
        return fail(QStringLiteral("更新包无法解压:%1").arg(QString::fromLocal8Bit(error.what())));
    }
    m_unpackFailure = UnpackFailure::None;
    return true;
}

// Sorts a failed file call into a kind: a full disk or a used-up quota gives DiskFull, any other
// error number NotWritten. It must follow the failed call directly, or the number may belong to
// another call.
bool PackageInstaller::notUnpacked(const QString &text)
{
    // Read before anything else makes a file call.
    const int errorNumber = DurableFiles::lastErrorNumber();
    m_unpackFailure = errorNumber == ENOSPC || errorNumber == EDQUOT ? UnpackFailure::DiskFull
                                                                     : UnpackFailure::NotWritten;
    return fail(text);
}

// Works in two passes, names first and contents second, so a bad name in the last entry leaves
// "temp" untouched. Data that cannot be read in the second pass leaves the files already unpacked
// in "temp", but the installation is unchanged.
bool PackageInstaller::unpackEntries(const QByteArray &package)
{
    if (!hasStagingSubfolder())
        return notUnpacked(QStringLiteral("没有临时文件夹"));
    ZipArchiveReader reader(package, kMaxContentSize);
    if (!reader.readDirectory())
        return fail(QStringLiteral("更新包无法读取:%1").arg(reader.errorText()));

    // Every name is judged before the first byte is written.
    QSet<QString> seen;
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        const QString shown = printableName(entry.rawName);
        if (entry.isSymLink)
            return fail(QStringLiteral("更新包含有链接%1，整个包已拒绝").arg(shown));
        // The raw bytes are tested for a zero byte as well, so a name that was cut at such a byte
        // while being decoded is refused too.
        if (!isSafeEntryName(entry.name) || entry.rawName.contains('\0'))
            return fail(QStringLiteral("更新包含有不安全的路径%1，整个包已拒绝").arg(shown));
        // Without the slash, the entries "lib/" and "lib" give the same key and the second is
        // refused, as one path cannot be both a folder and a file.
        QString key = entry.name;
        if (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (seen.contains(key))
            return fail(QStringLiteral("更新包中%1出现多次，整个包已拒绝").arg(shown));
        seen.insert(key);
    }

    const QString temp = m_journal->tempFolder();
    QString error;
    for (const ZipArchiveReader::Entry &entry : reader.entries()) {
        // The folder "a/b/" and the file "a/b/c.txt" both give "a/b", so a file's folders are made
        // even when the package does not list them. A file at the top gives an empty string and
        // needs no folder.
        const QString relative = entry.isDir ? entry.name.chopped(1) : parentOf(entry.name);
        if (!relative.isEmpty() && !m_files->makeFolders(temp + QLatin1Char('/') + relative, kFolderMode, &error))
            return notUnpacked(
                QStringLiteral("无法创建临时文件夹%1:%2").arg(m_files->pathOf(temp + QLatin1Char('/') + relative), error));
        if (entry.isDir) {
            // Only folders with an entry of their own are listed. Those known just from a file's
            // path are made in the installation by placeFile().
            m_folders.append(relative);
            continue;
        }
        QByteArray data;
        if (!reader.readEntry(entry, &data))
            return fail(QStringLiteral("更新包无法解压%1:%2").arg(printableName(entry.rawName), reader.errorText()));
        StagedFile staged;
        staged.name = entry.name;
        DurableFiles::Entry existing;
        QString ignored;
        // A file that replaces one with mode 0755 stays executable, since 0755 & 0100 is not zero;
        // with 0644 the result is zero and the new file gets 0644. When the installed file cannot
        // be looked up, only the list of programs decides.
        staged.executable = programNames().contains(entry.name)
                            || (m_files->stat(entry.name, &existing, &ignored)
                                && existing.kind == DurableFiles::Kind::File && (existing.mode & kOwnerExecutable));
        // On disk before the journal may say it was moved into place.
        const QString path = m_journal->stagedFile(entry.name);
        if (!m_files->writeNew(path, data, staged.executable ? kExecutableMode : kFileMode, &error))
            return notUnpacked(QStringLiteral("无法写入临时文件%1:%2").arg(m_files->pathOf(path), error));
        // Listed only once it is completely written, so placeFiles() does not meet a partial file.
        m_stagedFiles.append(staged);
    }
    return true;
}

// Calls itself for the parent first: for "a/b/c" it settles "a", then "a/b", then "a/b/c". Each
// missing level gets its own record, so a rollback knows exactly which folders were made. The
// empty name, the installation directory, ends the recursion.
bool PackageInstaller::ensureFolder(const QString &relative)
{
    if (relative.isEmpty())
        return true;
    if (!ensureFolder(parentOf(relative)))
        return false;
    const QString path = m_files->pathOf(relative);
    DurableFiles::Entry entry;
    QString error;
    if (!m_files->stat(relative, &entry, &error))
        return fail(QStringLiteral("无法创建文件夹%1:%2").arg(path, error));
    // A link would take the files below it out of the installation.
    if (entry.kind == DurableFiles::Kind::Link)
        return fail(QStringLiteral("%1是链接，安装时不跟随链接").arg(path));
    if (entry.kind == DurableFiles::Kind::Folder)
        return true;
    if (entry.kind != DurableFiles::Kind::Missing)
        return fail(QStringLiteral("%1已存在且不是文件夹").arg(path));
    // Recorded before it is made: a kill between the two leaves a record without a folder, whereas
    // the other order could leave a folder that no rollback knows of.
    if (!m_journal->record(InstallJournal::Step::MakeFolder, relative))
        return fail(m_journal->errorText());
    if (!m_files->makeFolders(relative, kFolderMode, &error))
        return fail(QStringLiteral("无法创建文件夹%1:%2").arg(path, error));
    checkpoint();
    // The new name is an entry of the parent, so it is the parent that commit() has to sync.
    m_changedFolders.insert(parentOf(relative));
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
        // placeFiles() and commit() set m_error themselves; a failed begin() leaves its reason in
        // the journal, from where it is fetched here.
        if (m_error.isEmpty())
            m_error = m_journal->errorText();
    } catch (const std::exception &error) {
        fail(QStringLiteral("无法安装更新:%1").arg(QString::fromLocal8Bit(error.what())));
    }
    // Tested before rollBack(): if the old files were put back while the commit record had reached
    // the disk, the next start would take the installation for finished.
    if (m_journal->commitUncertain()) {
        // Every file is in place: left as it is, the installation is whole
        // whichever way the next start reads the journal.
        m_keepStaging = true;
        return fail(m_error + QStringLiteral("\n安装记录的最后一步无法确认已写入磁盘，文件保持现状，"
                                             "下次启动更新程序时按安装记录完成或恢复安装"));
    }
    // A clean rollback still returns false. m_error keeps the reason the installation failed, and
    // the staging folder may be removed as usual.
    if (m_journal->rollBack())
        return false;
    // The backup and the journal stay, for the user and for the next start.
    m_notRestored = m_journal->notRestored();
    m_keepStaging = true;
    return fail(m_error + QLatin1Char('\n') + m_journal->errorText());
}

// Folders come first, so that those without files are made too. The first failure ends the work,
// and install() then undoes what was done.
bool PackageInstaller::placeFiles()
{
    for (const QString &folder : qAsConst(m_folders)) {
        if (!ensureFolder(folder))
            return false;
    }
    for (const StagedFile &file : qAsConst(m_stagedFiles)) {
        if (!placeFile(file))
            return false;
    }
    return true;
}

// The old file stays reachable under the backup name, so the rename that
// replaces it is one step and a rollback restores it.
bool PackageInstaller::backUp(const QString &name)
{
    const QString kept = m_journal->backupFile(name);
    QString error;
    if (!m_files->makeFolders(parentOf(kept), kStagingMode, &error))
        return fail(QStringLiteral("无法备份%1:%2").arg(m_files->pathOf(name), error));
    if (!m_journal->record(InstallJournal::Step::BackUp, name))
        return fail(m_journal->errorText());
    // A hard link needs no copying of data, and the later rename replaces only the name, so the
    // linked file keeps the old contents. The copy serves where a link cannot be made.
    if (!m_files->link(name, kept, &error) && !m_files->copy(name, kept, &error))
        return fail(QStringLiteral("无法备份%1:%2").arg(m_files->pathOf(name), error));
    // The backup's name, and the folders made for it, are on disk before the
    // journal may say the file was replaced.
    for (QString folder = parentOf(kept); !folder.isEmpty(); folder = parentOf(folder)) {
        // Goes from the backup's own folder upwards and stops after a name without a slash. The
        // installation directory is therefore not synced here.
        if (!m_files->sync(folder, &error))
            return fail(QStringLiteral("无法备份%1:%2").arg(m_files->pathOf(name), error));
    }
    checkpoint();
    return true;
}

// The order is fixed: parent folder, look at the target, backup, record, rename. Each step relies
// on the one before, and once the rename is done only the backup still leads to the old file.
bool PackageInstaller::placeFile(const StagedFile &file)
{
    if (!ensureFolder(parentOf(file.name)))
        return false;
    const QString target = m_files->pathOf(file.name);
    DurableFiles::Entry existing;
    QString error;
    if (!m_files->stat(file.name, &existing, &error))
        return fail(QStringLiteral("无法写入%1:%2").arg(target, error));
    if (existing.kind == DurableFiles::Kind::Folder)
        return fail(QStringLiteral("%1是文件夹，无法替换").arg(target));
    // A missing target has nothing to keep, so a file new to the installation is placed without a
    // backup.
    if (existing.kind != DurableFiles::Kind::Missing && !backUp(file.name))
        return false;
    if (!m_journal->record(InstallJournal::Step::Place, file.name))
        return fail(m_journal->errorText());
    if (!m_files->rename(m_journal->stagedFile(file.name), file.name, &error))
        return fail(QStringLiteral("无法写入%1:%2").arg(target, error));
    checkpoint();
    // Only the folder that received the file is noted. The one it left is part of the staging
    // folder and need not last.
    m_changedFolders.insert(parentOf(file.name));
    return true;
}

bool PackageInstaller::commit()
{
    // Every rename on disk before the journal says the installation is whole.
    QString error;
    // Being a set, it holds a folder once however many files went into it: ten files in "lib" cost
    // one sync. A file placed at the top adds the empty name, for the installation directory.
    for (const QString &folder : qAsConst(m_changedFolders)) {
        if (!m_files->sync(folder, &error))
            return fail(QStringLiteral("无法写入磁盘%1:%2").arg(m_files->pathOf(folder), error));
    }
    // This record is the turning point: without it the next start puts the old files back, with it
    // the start only clears the staging folder away.
    return m_journal->record(InstallJournal::Step::Commit) || fail(m_journal->errorText());
}

void PackageInstaller::checkpoint()
{
    if (onCheckpoint)
        onCheckpoint();
}

bool PackageInstaller::commitUncertain() const
{
    return m_journal && m_journal->commitUncertain();
}

QString PackageInstaller::backupFolder() const
{
    return m_journal ? m_files->pathOf(m_journal->backupFolder()) : QString();
}

bool PackageInstaller::removeStaging()
{
    // Nothing reads the package once the staging folder goes or stays.
    m_package.reset();
    // Having nothing to remove, or a folder that must stay, counts as success, so calling this
    // again, as the destructor does, is harmless.
    if (m_stagingName.isEmpty() || m_keepStaging)
        return true;
    QString error;
    const bool removed = discardStaging(*m_files, m_stagingName, &error) == Discard::Removed;
    // Forgotten even after a failed removal: the destructor does not try again, and what is left
    // waits for recoverInterrupted().
    m_stagingName.clear();
    return removed || fail(error);
}

PackageInstaller::Discard PackageInstaller::discardStaging(DurableFiles &files, const QString &stagingName,
                                                            QString *error)
{
    // Without its journal the folder says nothing about the installation, so
    // a removal cut short leaves nothing the next start would act on.
    const QString journal = InstallJournal(files, stagingName).journalFile();
    DurableFiles::Entry entry;
    // The sync makes the journal's removal last before the tree is touched; otherwise a power cut
    // could bring the journal back beside a half-deleted backup. A journal that is already missing
    // skips both calls.
    if (!files.stat(journal, &entry, error)
        || (entry.kind != DurableFiles::Kind::Missing
            && (!files.remove(journal, error) || !files.sync(stagingName, error)))) {
        *error = QStringLiteral("无法删除安装记录%1:%2").arg(files.pathOf(journal), *error);
        return Discard::JournalKept;
    }
    if (files.removeTree(stagingName, error))
        return Discard::Removed;
    *error = QStringLiteral("无法删除临时文件夹%1:%2").arg(files.pathOf(stagingName), *error);
    return Discard::FolderKept;
}

// Handles the folders one at a time: load the journal, put back what was not committed, note the
// outcome, then discard the folder. It returns early where going on could harm the installation,
// and what it had settled by then stays in the result.
PackageInstaller::Recovery PackageInstaller::recoverInterrupted(const QString &installDir, const FileFaults &faults)
{
    Recovery recovery;
    const QDir dir(QDir::cleanPath(QDir(installDir).absolutePath()));
    DurableFiles files(dir.path());
    files.faultForTests = faults;
    // Hidden is needed because the prefix starts with a dot. Links are left out, so a link with a
    // matching name is not taken for a staging folder.
    const QStringList folders = dir.entryList(QStringList{stagingPrefix() + QLatin1Char('*')},
                                              QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        InstallJournal journal(files, name);
        const bool loaded = journal.load();
        if (!loaded)
            recovery.journalUnreadable = files.pathOf(journal.journalFile());
        // The order of the tests matters: a journal that did not load is not used for a rollback,
        // and a missing or committed one needs none. On this return the folder is left as it is,
        // with its backup.
        if (!loaded || (journal.exists() && !journal.committed() && !journal.rollBack())) {
            recovery.notRestored = journal.notRestored();
            recovery.backupFolder = files.pathOf(journal.backupFolder());
            recovery.errorText = journal.errorText();
            return recovery;
        }
        const bool rolledBack = journal.exists() && !journal.committed();
        QStringList &done = !journal.exists() ? recovery.removed
                            : rolledBack      ? recovery.rolledBack
                                              : recovery.finished;
        // Noted before the folder is discarded, so a folder that then cannot be removed appears
        // here and, with its reason, in notRemoved.
        done.append(files.pathOf(name));
        QString error;
        const Discard discarded = discardStaging(files, name, &error);
        // Stops only for an installation that was put back. A committed journal that stays just
        // adds to notRemoved, since the next start would roll nothing back because of it.
        if (discarded == Discard::JournalKept && rolledBack) {
            recovery.journalNotRemoved = files.pathOf(journal.journalFile());
            recovery.errorText = error;
            return recovery;
        }
        if (discarded != Discard::Removed)
            recovery.notRemoved.append(error);
    }
    return recovery;
}
