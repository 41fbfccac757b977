#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "PackageFile.h"

class DurableFiles;
class InstallJournal;

// Puts the files of a verified program package into the installation
// directory so that the installation is either wholly the old one or wholly
// the new one. Everything is first unpacked into a staging folder inside the
// installation directory (same file system, so each file is renamed into
// place atomically); the replaced files are kept there until every file is in
// place, and a failure part way puts them back. Every step is written to the
// staging folder's journal and forced to disk before it is done, so an
// installation cut short by a kill or a power cut is finished or put back by
// recoverInterrupted() at the next start. The staging folder is removed with
// the object, unless it keeps the backup of files a rollback could not put
// back. Every file call goes through the installation's DurableFiles, so no
// link in the installation or in the staging folder is ever followed. The
// package itself is written to a file of the staging folder as it arrives,
// so the download holds none of it on the heap however large, and read back
// once into the Updater's own memory: its signature is checked on that copy
// and its entries unpacked from it (PackageFile). One thread; the object
// serves one installation.
class PackageInstaller
{
public:
    // The two programs of the installation; they (and any file that replaces
    // an executable one) are installed executable.
    static const QStringList &programNames();

    // The Updater's own names at the top of the installation: the lock file,
    // the log, and the prefix of the staging folders. No package entry and
    // no journal record may name them: an installation or a rollback would
    // replace or remove the lock a running Updater holds, send its log to a
    // file no longer there, or plant a journal the next start acts on.
    static const QString &lockFileName();
    static const QString &logFileName();
    static const QString &stagingPrefix();

    // Bound on the unpacked package, claimed and actual.
    static constexpr qint64 kMaxContentSize = 2LL * 1024 * 1024 * 1024;

    // Tests only: DurableFiles::faultForTests for every file call.
    using FileFaults = std::function<int(const char *call, const QString &path)>;

    // What the start of the Updater did with the staging folders earlier runs
    // left (paths of the folders).
    struct Recovery
    {
        // Installations that had committed: their folder was removed.
        QStringList finished;
        // Installations cut short: put back, their folder removed.
        QStringList rolledBack;
        // Folders in which nothing was recorded: removed.
        QStringList removed;
        // Folders that could not be removed (harmless: the installation is
        // whole and the folder says nothing that could change it; the next
        // start tries again), with the reasons.
        QStringList notRemoved;
        // A journal that could not be read or trusted: nothing of it was put
        // back, and its folder stays (errorText says why).
        QString journalUnreadable;
        // The journal of an installation put back that could not be removed:
        // left there, it would put back whatever a later installation placed
        // under the same names, so nothing may be installed until it is gone
        // (errorText says why).
        QString journalNotRemoved;
        // An installation that could not be put back: the names not restored
        // (relative to the installation), the folder that keeps their backup
        // (with the journal, so the next start tries again) and why.
        QStringList notRestored;
        QString backupFolder;
        QString errorText;

        bool ok() const { return errorText.isEmpty(); }
    };

    // Finishes or puts back every installation an earlier run of the Updater
    // left in a staging folder of installDir, and removes those folders. It
    // stops at the first that cannot be put back. The caller must hold the
    // installation's lock, so that no live installation is among them.
    static Recovery recoverInterrupted(const QString &installDir, const FileFaults &faults = FileFaults());

    explicit PackageInstaller(const QString &installDir);
    ~PackageInstaller();

    void setFileFaultsForTests(const FileFaults &faults);

    // Creates the staging folder with its subfolder "temp"; false (with
    // errorText) when either cannot be made.
    bool createStaging();
    // Its path, and its name in the installation.
    QString stagingPath() const;
    QString stagingName() const { return m_stagingName; }
    bool hasStagingSubfolder() const;

    // The package as it arrives: a new file of the staging folder, the
    // Updater's alone, written piece by piece (PackageFile); false (with
    // errorText) when it cannot be made or a piece cannot be written.
    bool createPackageFile();
    bool appendToPackage(const char *data, qint64 size);
    // Ends the writing and reads the package file back once; package() is
    // then that copy, until the staging folder is removed. Changed when the
    // file is not what was written, Failed when it cannot be read (with
    // errorText either way).
    using PackageRead = PackageFile::Read;
    PackageRead readPackage();
    QByteArray package() const;
    // Whether the package file is still as it was read back (not written,
    // cut short or replaced meanwhile).
    PackageRead packageStillAsRead();
    // Keeps the package file in the staging folder as "update.zip".
    bool keepPackage();

    // Checks every entry and unpacks the files into "temp". The package is
    // refused before anything is written when it is no zip archive this
    // reader takes, an entry is damaged, a link, an absolute path, a path
    // with "." or ".." or empty components or a backslash, or a name given
    // twice. Every failure, memory running short included, is a false with
    // its reason in errorText and its kind in unpackFailure(); nothing
    // throws.
    bool unpack(const QByteArray &package);

    // Why the last unpack() failed: the package itself, or the staging
    // folder that could not take it (the package may be sound).
    enum class UnpackFailure {
        None,
        // Refused as it is (see unpack()).
        BadPackage,
        // A file or folder of "temp" could not be made or written.
        NotWritten,
        // The same, because the disk (or the user's quota) is full.
        DiskFull,
    };
    UnpackFailure unpackFailure() const { return m_unpackFailure; }

    // Moves the unpacked files into the installation. A link anywhere on a
    // file's way below the installation directory is never followed: the
    // installation is refused. On failure every file already moved is put
    // back as it was and folders made are removed; when that fails too,
    // notRestored() names what is not as it was and the staging folder keeps
    // the backup and the journal. When the commit's record failed and may
    // be on disk all the same, nothing is put back (both ways are whole
    // installations, and the next start goes the way the journal says) and
    // the staging folder is kept. Nothing throws.
    bool install();
    QStringList notRestored() const { return m_notRestored; }
    // Whether a rollback failed (or a commit is uncertain), so the staging
    // folder stays.
    bool keepsBackup() const { return m_keepStaging; }
    // Whether that is because the commit's record may or may not be on disk
    // (every new file is in place).
    bool commitUncertain() const;
    // The folder with the replaced files of the installation.
    QString backupFolder() const;

    // Removes the staging folder and everything in it, unless it keeps the
    // backup of files a rollback could not put back; false (with errorText)
    // when it cannot. The journal goes first: the next start removes what
    // stayed, and installs nothing while the journal of an installation put
    // back is still there.
    bool removeStaging();

    QString errorText() const { return m_error; }

    // True for a stored name that stays below the folder it is unpacked in
    // and is none of the Updater's own names.
    static bool isSafeEntryName(const QString &name);

    // Tests only: called when packageStillAsRead() found the file as it was
    // read back, before anything is unpacked: a test changes the file there
    // to see that what is unpacked is the copy that was checked.
    std::function<void()> onPackageCompared;

    // Tests only: called once everything is unpacked and nothing recorded,
    // after each step of the installation is done, and at every point of
    // InstallJournal::onCheckpoint (after each record, after each step of a
    // rollback): every point at which the process may be killed.
    std::function<void()> onCheckpoint;

private:
    struct StagedFile
    {
        QString name;
        bool executable = false;
    };

    bool fail(const QString &text);
    // A file call of the unpacking into "temp" failed.
    bool notUnpacked(const QString &text);
    // A read of the package file, its failure's reason taken as ours.
    PackageRead readWith(PackageRead read);
    bool unpackEntries(const QByteArray &package);
    bool placeFiles();
    bool placeFile(const StagedFile &file);
    bool commit();
    void checkpoint();
    bool ensureFolder(const QString &relative);
    bool backUp(const QString &name);

    // What became of a staging folder to be removed.
    enum class Discard {
        Removed,
        // Its journal is still there.
        JournalKept,
        // Its journal is gone; something else stayed.
        FolderKept,
    };
    static Discard discardStaging(DurableFiles &files, const QString &stagingName, QString *error);

    QString m_installDir;
    std::unique_ptr<DurableFiles> m_files;
    QString m_stagingName;
    std::unique_ptr<InstallJournal> m_journal;
    std::unique_ptr<PackageFile> m_package;
    QStringList m_folders;
    QList<StagedFile> m_stagedFiles;
    // The folders whose entries the installation changed, forced to disk
    // before the commit.
    QSet<QString> m_changedFolders;
    QStringList m_notRestored;
    bool m_keepStaging = false;
    UnpackFailure m_unpackFailure = UnpackFailure::None;
    QString m_error;
};
