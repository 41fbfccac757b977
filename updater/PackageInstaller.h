#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Puts the files of a verified program package into the installation
// directory so that the installation is either wholly the old one or wholly
// the new one. Everything is first unpacked into a staging folder inside the
// installation directory (same file system, so each file is renamed into
// place atomically); the replaced files are kept there until every file is in
// place, and a failure part way puts them back. The staging folder is removed
// with the object. One thread; the object serves one installation.
class PackageInstaller
{
public:
    // The two programs of the installation; they (and any file that replaces
    // an executable one) are installed executable.
    static const QStringList &programNames();

    // Bound on the unpacked package, claimed and actual.
    static constexpr qint64 kMaxContentSize = 2LL * 1024 * 1024 * 1024;

    explicit PackageInstaller(const QString &installDir);
    ~PackageInstaller();

    // Creates the staging folder with its subfolder "temp"; false (with
    // errorText) when either cannot be made.
    bool createStaging();
    QString stagingPath() const;
    bool hasStagingSubfolder() const;

    // Writes the package to the staging folder as "update.zip".
    bool keepPackage(const QByteArray &package);

    // Checks every entry and unpacks the files into "temp". The package is
    // refused before anything is written when it is no zip archive this
    // reader takes, an entry is damaged, a link, an absolute path, a path
    // with "." or ".." or empty components or a backslash, or a name given
    // twice. Every failure, memory running short included, is a false with
    // its reason in errorText; nothing throws.
    bool unpack(const QByteArray &package);

    // Moves the unpacked files into the installation. A link anywhere on a
    // file's way below the installation directory is never followed: the
    // installation is refused. On failure every file already moved is put
    // back as it was and folders made are removed; nothing throws.
    bool install();

    // Removes the staging folder and everything in it.
    void removeStaging();

    QString errorText() const { return m_error; }

    // True for a stored name that stays below the folder it is unpacked in.
    static bool isSafeEntryName(const QString &name);

private:
    struct StagedFile
    {
        QString name;
        bool executable = false;
    };

    bool fail(const QString &text);
    bool unpackEntries(const QByteArray &package);
    bool placeFiles();
    bool ensureFolder(const QString &relative);
    void rollBack();

    QString m_installDir;
    std::unique_ptr<QTemporaryDir> m_staging;
    QStringList m_folders;
    QList<StagedFile> m_files;
    // For rollback, in the order done.
    QStringList m_madeFolders;
    QStringList m_placedFiles;
    QStringList m_backedUpFiles;
    QString m_error;
};
