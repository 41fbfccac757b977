#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class DurableFiles;

// The write-ahead record of one installation, the file "journal" in its
// staging folder, and the layout of that folder ("temp" holds the unpacked
// files, "backup" the replaced ones, "update.zip.download" the package as it
// arrives and "update.zip" the package kept: no entry of a package is ever
// named like them, as every entry goes into "temp"). Each step that touches the
// installation is appended and forced to disk before it is done, and
// "commit" once every file is in place and on disk, so after a kill or a
// power cut the journal names every step that may have happened. Whether a
// recorded step did happen is read from the folders (a file still in "temp"
// was never moved, a backup no longer in "backup" was already put back), so
// a rollback may be repeated as often as it is interrupted.
//
// Every path goes through the installation's DurableFiles, relative to the
// installation: no link in the installation or in the staging folder is
// ever followed, so a journal (or what the folders were made into since it
// was written) can never make a rollback touch anything outside; an entry
// whose way holds a link is refused and named. One thread.
class InstallJournal
{
public:
    enum class Step {
        // A folder of the installation is about to be made.
        MakeFolder,
        // A file of the installation is about to get a second name in "backup".
        BackUp,
        // A file of "temp" is about to be renamed over the installation's.
        Place,
        // Every file is in place and on disk.
        Commit,
    };

    // files: the installation; stagingName: the staging folder's name in it.
    InstallJournal(DurableFiles &files, const QString &stagingName);

    // Paths relative to the installation.
    QString stagedFile(const QString &name) const;
    QString backupFile(const QString &name) const;
    QString tempFolder() const;
    QString backupFolder() const;
    QString journalFile() const;
    QString downloadFile() const;
    QString packageFile() const;

    // Starts an empty journal on disk; false (with errorText) when it cannot
    // be written, and then nothing may be installed.
    bool begin();
    // Appends the step and forces it to disk; false (with errorText) when it
    // cannot, and then the step must not be done. A record that may have
    // reached the file all the same is cut off again; when that fails too
    // after a commit, commitUncertain() says so.
    bool record(Step step, const QString &name = QString());
    // A commit whose record failed and could not be cut off may be on disk:
    // the installation must then be left whole as it is, since the next
    // start may find it committed.
    bool commitUncertain() const { return m_commitUncertain; }

    // Reads the journal an earlier run left; false (with errorText) when it
    // is there but cannot be read or trusted. A record cut short by the end
    // of the file was never complete, so its step was never begun; every
    // name is read whole and must be one the installer could have written.
    bool load();
    // Whether load() found a journal.
    bool exists() const { return m_exists; }
    bool committed() const { return m_committed; }

    // Undoes the recorded steps, newest first: a moved file goes back from
    // "backup" (or, new to the installation, is removed) and a made folder is
    // removed again when it is empty (one holding what the installer did
    // not put there stays); then the folders are forced to disk. False when
    // anything could not be put back: notRestored() names it (relative to
    // the installation, folders with a trailing "/") and errorText says why.
    bool rollBack();
    QStringList notRestored() const { return m_notRestored; }

    QString errorText() const { return m_error; }

    // Tests only: called after each record is on disk (before its step is
    // done) and after each step of a rollback, the points at which a killed
    // process must leave something the next start can finish or undo.
    std::function<void()> onCheckpoint;

    // The most a journal may hold: a few lines for each file of the largest
    // package.
    static constexpr qint64 kMaxJournalBytes = 64LL * 1024 * 1024;

private:
    struct Record
    {
        Step step;
        QString name;
    };

    bool fail(const QString &text);
    bool notRestored(const QString &entry, const QString &reason);
    bool readRecords(const QByteArray &text);
    bool undoPlace(const QString &name, QSet<QString> *touched);
    bool undoMakeFolder(const QString &name, QSet<QString> *touched);
    bool hasBackUp(const QString &name) const;
    void checkpoint();

    DurableFiles &m_files;
    QString m_stagingName;
    QList<Record> m_records;
    // What of the journal is on disk.
    qint64 m_size = 0;
    bool m_exists = false;
    bool m_committed = false;
    bool m_commitUncertain = false;
    QStringList m_notRestored;
    QString m_error;
};
