#pragma once

#include "PackageFile.h"

#include "util/HttpCurlLoop.h"
#include "util/HttpTransfer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class FileLock;
class PackageInstaller;

// One run of the updater without its window: holds the installation's lock,
// finishes or puts back an installation an earlier run left cut short,
// downloads the segment's program package and its detached signature from
// the upgrade service, installs the package only when the signature holds
// under the given public key, and reports each stage, the progress and the
// outcome through the callbacks.
// Downloads go through HttpTransfer, from the thread's event loop (one
// HttpCurlLoop, so the package comes on the signature's connection when the
// server keeps it); the stage pauses are timers, so the window keeps
// painting. Each download ends within its deadline, its redirects included,
// and the package's also when it comes slower than its low-speed limit on
// average over its last window, or when the rest it announced cannot arrive
// before the deadline at the pace of that window (a package without a length
// announces no rest: the low-speed limit and the deadline bound it). A signature without the form of
// one (base64 of 64 bytes) ends the run before the package is fetched. The
// package is written to a file of the staging folder as it arrives, so the
// download's memory stays the same however large it is, then read back once
// into memory of its own: the signature is checked on that copy and the
// entries unpacked from it, and a file changed on disk meanwhile ends the run
// before anything is installed. The file goes with the staging folder,
// whatever the outcome.
// Until the installation begins the run can be cancelled, which leaves the
// installation as it was. GUI thread only (callbacks run there too).
class UpdateSession
{
public:
    enum class Result {
        Installed,
        InvalidSegment,
        SignatureDownloadFailed,
        SignatureDownloadTimedOut,
        DownloadFailed,
        DownloadTimedOut,
        // The rest the package announced cannot arrive before its deadline
        // at the pace it comes.
        DownloadTooSlow,
        TooManyRedirects,
        RedirectRefused,
        BadSignature,
        // The package file on disk is not what was downloaded, or changed
        // after it was read back and checked.
        PackageChanged,
        // The package file could not be read back.
        PackageUnreadable,
        NoTempFolder,
        NoTempSubfolder,
        BadPackage,
        // The package is sound, but its files could not be unpacked into
        // the staging folder: the disk (or the user's quota) is full, or
        // another write failure.
        UnpackDiskFull,
        UnpackNotWritten,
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
        // The user cancelled before the installation began.
        Cancelled,
    };

    // The text shown in the window for an outcome.
    static QString resultText(Result result);

    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kMaxPackageBytes = 512LL * 1024 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 1024;
    // The signature is a line of text, held to the client's deadline. The
    // package may be large: its deadline leaves room for the largest one on
    // a slow line; a server that stops sending, or trickles, is left after a
    // minute below 1 KiB a second on average, and one whose announced length
    // cannot come before the deadline at the pace of the last minute as soon
    // as that is known. A package without a length is bounded by those two
    // alone: its cap is no estimate of what is still to come.
    static constexpr int kSignatureDeadlineMs = 40 * 1000;
    static constexpr int kPackageDeadlineMs = 30 * 60 * 1000;
    static constexpr long kPackageLowSpeedBytesPerSecond = 1024;
    static constexpr int kPackageLowSpeedSeconds = 60;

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
    // Ends the run now when the installation has not begun (the download,
    // the check of the package and the pause before unpacking it): the
    // transfer is dropped, the staging folder removed and the outcome is
    // Cancelled. False (nothing done) once the installation began or the
    // run ended.
    bool cancel();
    bool canCancel() const { return !m_finished && !m_installing; }

    // Stage texts, transfer progress of the package (received, total; total
    // -1 while unknown), warnings for a message box, and the outcome, once.
    std::function<void(const QString &text)> onStage;
    std::function<void(qint64 received, qint64 total)> onProgress;
    std::function<void(const QString &title, const QString &text)> onWarning;
    std::function<void(Result result)> onFinished;
    // The installation begins: from here on the run cannot be cancelled.
    std::function<void()> onInstalling;

    // How long each stage text stays before the next; tests set 0.
    int pauseMs = 1000;
    // What each download may take (deadline and low-speed limit); tests
    // shorten them.
    Tulvane::Http::HttpTransfer::Limits signatureLimits{kMaxSignatureBytes, kSignatureDeadlineMs, 0, 0};
    Tulvane::Http::HttpTransfer::Limits packageLimits{kMaxPackageBytes, kPackageDeadlineMs,
                                                      kPackageLowSpeedBytesPerSecond, kPackageLowSpeedSeconds, true};
    // Tests only: handed to the installer (PackageInstaller::onCheckpoint),
    // and to every file call of the recovery and the installation
    // (DurableFiles::faultForTests).
    std::function<void()> onInstallCheckpoint;
    std::function<int(const char *call, const QString &path)> fileFaultsForTests;
    // Tests only: handed to the installer (PackageInstaller::onPackageCompared).
    std::function<void()> onPackageCompared;

private:
    struct Fetched
    {
        bool ok = false;
        QByteArray body;
    };
    using FetchDone = std::function<void(const Fetched &fetched)>;
    // One download, followed through its redirects.
    struct Download
    {
        Tulvane::Http::HttpTransfer::Limits limits;
        Result failure;
        Result timedOut;
        // The package: its progress reported, its body into the package file.
        bool isPackage;
        // Of the whole download, its redirects included: it starts with the
        // first request.
        QDeadlineTimer deadline{};
    };

    bool lockInstallation();
    bool recoverInterrupted();
    void openLog();
    void restoreFailed(const QStringList &notRestored, const QString &backupFolder, const QString &reason);
    void warn(const QString &text);
    void fetchSignature(const QUrl &signatureUrl, const QUrl &packageUrl);
    void fetchPackage(const QUrl &packageUrl, const QByteArray &signature);
    bool prepareStaging();
    void packageNotStored(const QString &reason);
    void fetch(const QUrl &url, Download download, int redirects, FetchDone done);
    void arrived(const QUrl &url, const Download &download, int redirects,
                 const Tulvane::Http::HttpTransfer::Answer &answer, const FetchDone &done);
    bool redirected(const QUrl &url, const Download &download, int redirects,
                    const Tulvane::Http::HttpTransfer::Answer &answer, const FetchDone &done);
    void packageArrived(const QByteArray &signature);
    bool packageRead(PackageFile::Read read);
    void unpackAndInstall();
    void unpackFailed();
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
    // Made before the package is fetched, whose file is in its staging
    // folder; declared before the transfer, which writes into that file, so
    // that it goes after it.
    std::unique_ptr<PackageInstaller> m_installer;
    // Runs the downloads; declared before them, so that it goes after them.
    Tulvane::Http::HttpCurlLoop m_http;
    // The download running, or the one whose answer is being read (a
    // transfer may be replaced from its own answer).
    std::unique_ptr<Tulvane::Http::HttpTransfer> m_transfer;
    // The context of the stage pauses: none runs after the session.
    QObject m_timers;
    bool m_finished = false;
    bool m_installing = false;
};
