#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class FileLock;
class PackageInstaller;
class QNetworkAccessManager;

// One run of the updater without its window: holds the installation's lock,
// finishes or puts back an installation an earlier run left cut short,
// downloads the segment's program package and its detached signature from
// the upgrade service, installs the package only when the signature holds
// under the given public key, and reports each stage, the progress and the
// outcome through the callbacks.
// Network work runs in the thread's event loop; the stage pauses are timers,
// so the window keeps painting. GUI thread only (callbacks run there too).
class UpdateSession
{
public:
    enum class Result {
        Installed,
        InvalidSegment,
        SignatureDownloadFailed,
        DownloadFailed,
        TooManyRedirects,
        RedirectRefused,
        BadSignature,
        NoTempFolder,
        NoTempSubfolder,
        BadPackage,
        InstallFailed,
        // A rollback (now, or of a run cut short) left files not as they were.
        RestoreFailed,
        // A rollback put every file back but could not force that to disk.
        RestoreUnconfirmed,
        // Every new file is in place, but the commit's record may or may
        // not be on disk.
        CommitUnconfirmed,
        AlreadyRunning,
        // The installation's lock file could not be opened or locked.
        LockFailed,
        // The journal of an installation put back could not be removed.
        JournalNotRemoved,
        // The journal a run cut short left could not be read or trusted.
        JournalUnreadable,
    };

    // The text shown in the window for an outcome.
    static QString resultText(Result result);

    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kMaxPackageBytes = 512LL * 1024 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 1024;

    // serviceUrl: the upgrade service's base address (path "/deduroradize/");
    // installDir: the folder the package is unpacked over, which also holds
    // the log "update.txt" (opened through the folder, never through a
    // link or a second name of another file) and the lock file.
    UpdateSession(const QUrl &serviceUrl, const QString &segment, const QString &installDir,
                  const QByteArray &publicKeyPem);
    ~UpdateSession();

    // A segment is a plain name: letters, digits, "-", "_" and "." (not only
    // dots), at most 64 characters.
    static bool isPlainSegment(const QString &segment);
    // base + relativePath + the percent-encoded segment.
    static QUrl requestUrl(const QUrl &serviceUrl, const QString &relativePath, const QString &segment);
    // Whether a redirect from one address to the other stays on the same
    // server: scheme, host and port (a default port equals its explicit
    // form, http 80 and https 443).
    static bool isSameServer(const QUrl &from, const QUrl &to);

    void start();

    // Stage texts, transfer progress of the package (received, total; total
    // -1 while unknown), warnings for a message box, and the outcome, once.
    std::function<void(const QString &text)> onStage;
    std::function<void(qint64 received, qint64 total)> onProgress;
    std::function<void(const QString &title, const QString &text)> onWarning;
    std::function<void(Result result)> onFinished;

    // How long each stage text stays before the next; tests set 0.
    int pauseMs = 1000;
    // Tests only: handed to the installer (PackageInstaller::onCheckpoint),
    // and to every file call of the recovery and the installation
    // (DurableFiles::faultForTests).
    std::function<void()> onInstallCheckpoint;
    std::function<int(const char *call, const QString &path)> fileFaultsForTests;

private:
    struct Fetched
    {
        bool ok = false;
        Result failure = Result::DownloadFailed;
        QByteArray body;
    };
    using FetchDone = std::function<void(const Fetched &fetched)>;

    bool lockInstallation();
    bool recoverInterrupted();
    void openLog();
    void restoreFailed(const QStringList &notRestored, const QString &backupFolder, const QString &reason);
    void warn(const QString &text);
    void fetch(const QUrl &url, qint64 maxBytes, bool reportProgress, int redirects,
               Result failure, FetchDone done);
    void packageArrived(const QByteArray &signature, const QByteArray &package);
    void unpackAndInstall(const QByteArray &package);
    void finishStages();
    void stage(const QString &text);
    void log(const QString &line);
    void finish(Result result, const QString &detail = QString());
    void after(int ms, std::function<void()> step);

    QUrl m_serviceUrl;
    QString m_segment;
    QString m_installDir;
    QByteArray m_publicKeyPem;
    QFile m_logFile;
    // Held for the session: the recovery at start must never take a live
    // installation of a second Updater for one cut short. Declared before the
    // installer, so that it is released after the staging folder is gone.
    std::unique_ptr<FileLock> m_lock;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<PackageInstaller> m_installer;
    bool m_finished = false;
};
