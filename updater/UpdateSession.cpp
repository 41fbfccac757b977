/*
 * Drives one update run as a chain of steps on the event loop: start() locks the folder and
 * settles an earlier run, then the signature, the package, the check, the unpacking and the
 * installation follow, each begun by the step before. A step that fails calls finish() and returns
 * without starting the next. Both downloads share fetch(), arrived() and redirected(), which hand
 * the result on through a done callback. Two flags are shared by all of it: m_finished lets the
 * first outcome stand, and m_installing closes the time in which cancel() works.
 */
#include "UpdateSession.h"

#include "PackageInstaller.h"

#include "platform/DurableFiles.h"
#include "platform/FileLock.h"
#include "util/PackageSignatureVerifier.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

using Tulvane::Http::HttpTransfer;

UpdateSession::UpdateSession(const QUrl &serviceUrl, const QString &segment,
                             const QString &installDir, const QByteArray &publicKeyPem)
    : m_serviceUrl(serviceUrl)
    , m_segment(segment)
    , m_installDir(installDir)
    , m_publicKeyPem(publicKeyPem)
{
}

// Defaulted here and not in the header, because the header only forward-declares FileLock and
// PackageInstaller, and unique_ptr needs their complete types to delete them.
UpdateSession::~UpdateSession() = default;

QString UpdateSession::resultText(Result result)
{
    // There is no default label, so a compiler that checks enum switches can point out a Result
    // added without a text. The empty string after the switch is reached only by a value outside
    // the enumeration.
    switch (result) {
    case Result::Installed: return QStringLiteral("请重新启动");
    case Result::InvalidSegment: return QStringLiteral("更新参数无效");
    case Result::SignatureDownloadFailed: return QStringLiteral("下载更新包签名失败");
    case Result::SignatureDownloadTimedOut: return QStringLiteral("下载更新包签名超时");
    case Result::DownloadFailed: return QStringLiteral("下载更新包失败");
    case Result::DownloadTimedOut: return QStringLiteral("下载更新包超时");
    case Result::DownloadTooSlow: return QStringLiteral("下载速度过慢，更新包无法在时限内下载完成");
    case Result::TooManyRedirects: return QStringLiteral("更新包地址重定向次数过多");
    case Result::RedirectRefused: return QStringLiteral("更新包地址重定向到其他服务器");
    case Result::BadSignature: return QStringLiteral("更新包签名校验失败");
    case Result::PackageChanged: return QStringLiteral("更新包文件已被改动，未安装更新");
    case Result::PackageUnreadable: return QStringLiteral("更新包文件无法读取，未安装更新");
    case Result::NoTempFolder: return QStringLiteral("无法创建临时文件夹");
    case Result::NoTempSubfolder: return QStringLiteral("临时文件夹创建失败");
    case Result::BadPackage: return QStringLiteral("更新包内容无效");
    case Result::UnpackDiskFull: return QStringLiteral("磁盘空间不足，未安装更新");
    case Result::UnpackNotWritten: return QStringLiteral("更新文件无法写入临时文件夹，未安装更新");
    case Result::InstallFailed: return QStringLiteral("更新文件写入失败，已恢复原文件");
    case Result::RestoreFailed: return QStringLiteral("更新未完成，原文件未能全部恢复");
    case Result::RestoreUnconfirmed: return QStringLiteral("已恢复原文件，但未能确认写入磁盘");
    case Result::CommitUnconfirmed: return QStringLiteral("更新文件已写入，但安装记录未能确认");
    case Result::AlreadyRunning: return QStringLiteral("另一个更新程序正在运行");
    case Result::LockFailed: return QStringLiteral("无法锁定更新锁文件，未安装更新");
    case Result::JournalNotRemoved: return QStringLiteral("无法删除上次安装的记录，未安装更新");
    case Result::JournalUnreadable: return QStringLiteral("上次安装的记录无法读取，未安装更新");
    case Result::Cancelled: return QStringLiteral("已取消更新，未安装更新");
    }
    return QString();
}

// The second pattern is needed because the first allows dots: ".." would pass it, and
// percent-encoding leaves dots as they are, so the request path could be read as its parent
// folder. "a..b" is accepted, "." and "..." are not.
bool UpdateSession::isPlainSegment(const QString &segment)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    static const QRegularExpression dotsOnly(QStringLiteral("^\\.+$"));
    return plain.match(segment).hasMatch() && !dotsOnly.match(segment).hasMatch();
}

QUrl UpdateSession::requestUrl(const QUrl &serviceUrl, const QString &relativePath,
                               const QString &segment)
{
    QString base = serviceUrl.toString(QUrl::FullyEncoded);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base + relativePath + QString::fromLatin1(QUrl::toPercentEncoding(segment)),
                QUrl::StrictMode);
}

bool UpdateSession::isSameServer(const QUrl &from, const QUrl &to)
{
    const auto defaultPort = [](const QUrl &url) {
        if (url.scheme() == QLatin1String("http"))
            return 80;
        return url.scheme() == QLatin1String("https") ? 443 : -1;
    };
    // The scheme must match too, so a redirect from http to https on the same host counts as
    // another server.
    return from.scheme() == to.scheme() && from.host().compare(to.host(), Qt::CaseInsensitive) == 0
            && from.port(defaultPort(from)) == to.port(defaultPort(to));
}

void UpdateSession::start()
{
    // The log is opened before the lock is tried, so that a run turned away by the lock still
    // leaves a line. Recovery needs the lock, and it comes before the segment check, so an
    // interrupted installation is dealt with even when this run's segment is refused.
    openLog();
    stage(QStringLiteral("正在下载更新包"));
    if (!lockInstallation() || !recoverInterrupted())
        return;
    if (!isPlainSegment(m_segment)) {
        // The segment is logged percent-encoded, so that a line break in it cannot start a new log
        // line: "a\nb" is written as "a%0Ab".
        finish(Result::InvalidSegment,
               QStringLiteral("segment:%1").arg(QString::fromLatin1(m_segment.toUtf8().toPercentEncoding())));
        return;
    }
    const QUrl signatureUrl = requestUrl(m_serviceUrl, QStringLiteral("download/programsig/"), m_segment);
    const QUrl packageUrl = requestUrl(m_serviceUrl, QStringLiteral("download/program/"), m_segment);
    log(QStringLiteral("下载 %1").arg(packageUrl.toString()));
    fetchSignature(signatureUrl, packageUrl);
}

void UpdateSession::fetchSignature(const QUrl &signatureUrl, const QUrl &packageUrl)
{
    // The signature first: without one, or with one that cannot be a
    // signature, the package is not worth fetching.
    const Download signature{signatureLimits, Result::SignatureDownloadFailed, Result::SignatureDownloadTimedOut,
                             false};
    fetch(signatureUrl, signature, 0, [this, packageUrl](const Fetched &fetched) {
        // When ok is false the outcome has already been reported by finish(), so the callback has
        // only to stop.
        if (!fetched.ok)
            return;
        QByteArray signatureBytes;
        QString error;
        if (!PackageSignatureVerifier::decodeBase64(fetched.body, &signatureBytes, &error)) {
            finish(Result::BadSignature, QStringLiteral("%1，未下载更新包").arg(error));
            return;
        }
        fetchPackage(packageUrl, signatureBytes);
    });
}

void UpdateSession::fetchPackage(const QUrl &packageUrl, const QByteArray &signature)
{
    // The package goes straight to a file of the staging folder: memory
    // stays the same however large it is, or however long a server sends.
    if (!prepareStaging())
        return;
    // The file has to exist before the fetch below, whose body sink appends to it as the data
    // arrives.
    if (!m_installer->createPackageFile()) {
        packageNotStored(m_installer->errorText());
        return;
    }
    // The deadline is left at its default here; fetch() sets it when the first request goes out.
    const Download package{packageLimits, Result::DownloadFailed, Result::DownloadTimedOut, true};
    fetch(packageUrl, package, 0, [this, signature](const Fetched &fetched) {
        if (fetched.ok)
            packageArrived(signature);
    });
}

// Creates the installer and its staging folder, and reports the failure itself when it returns
// false. The installer is kept even then, so that finish() can remove whatever part of the folder
// was made.
bool UpdateSession::prepareStaging()
{
    m_installer = std::make_unique<PackageInstaller>(m_installDir);
    m_installer->onCheckpoint = onInstallCheckpoint;
    m_installer->setFileFaultsForTests(fileFaultsForTests);
    // A failed createStaging() ends the run here only when there is no folder at all. If the
    // folder exists but something in it is missing, the path is still logged and the subfolder
    // check below decides.
    if (!m_installer->createStaging() && m_installer->stagingPath().isEmpty()) {
        finish(Result::NoTempFolder, m_installer->errorText());
        return false;
    }
    log(QStringLiteral("tempDirString:") + m_installer->stagingPath());
    if (!m_installer->hasStagingSubfolder()) {
        // This warning has its own title, so it calls onWarning directly instead of going through
        // warn(), and it is shown before the outcome is reported.
        if (onWarning)
            onWarning(QStringLiteral("临时文件夹"), QStringLiteral("临时文件夹创建失败"));
        finish(Result::NoTempSubfolder, m_installer->errorText());
        return false;
    }
    return true;
}

void UpdateSession::packageNotStored(const QString &reason)
{
    finish(Result::DownloadFailed, reason);
    warn(QStringLiteral("更新包无法写入临时文件：\n%1\n未安装更新。请检查安装文件夹所在磁盘的空间和权限后重新运行更新程序。")
             .arg(reason));
}

void UpdateSession::openLog()
{
    // Through the installation's folder, and only a file of its own: a link
    // or a second name of another file there would send every run's lines
    // outside the installation, or make a file there.
    QString error;
    const int fd = DurableFiles(m_installDir).openAppend(PackageInstaller::logFileName(), &error);
    // A run without a log goes on: log() drops its lines while the file is not open.
    if (fd < 0) {
        qWarning("no log: %s", qPrintable(error));
        return;
    }
    // With AutoCloseHandle a successful open passes the descriptor to m_logFile, which closes it.
    // After a failed open it still belongs to this function and must be closed here.
    if (!m_logFile.open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        qWarning("no log: %s", qPrintable(m_logFile.errorString()));
        ::close(fd);
    }
}

// Returns true only with the lock held; otherwise the outcome has been reported. The lock stays in
// m_lock until the session is destroyed, and finish() does not release it.
bool UpdateSession::lockInstallation()
{
    // A lock on the open file, which the system lets go of with the process
    // that holds it: no kill can leave one behind, however long a download
    // takes.
    const QString lockFile = QDir(m_installDir).filePath(PackageInstaller::lockFileName());
    m_lock = std::make_unique<FileLock>();
    QString error;
    switch (m_lock->tryLock(lockFile, &error)) {
    case FileLock::Result::Locked:
        return true;
    case FileLock::Result::HeldElsewhere:
        finish(Result::AlreadyRunning, lockFile);
        break;
    case FileLock::Result::Failed:
        finish(Result::LockFailed, QStringLiteral("%1:%2").arg(lockFile, error));
        warn(QStringLiteral("无法锁定更新锁文件%1：%2\n未安装更新。它应是安装文件夹中的普通文件，"
                            "请检查或删除它后重新运行更新程序。")
                 .arg(QDir::toNativeSeparators(lockFile), error));
        break;
    }
    return false;
}

// Returns true when a new installation may go ahead. It runs before m_installer exists, through a
// static call, so a finish() from here has no staging folder of this run to remove.
bool UpdateSession::recoverInterrupted()
{
    const PackageInstaller::Recovery recovery
        = PackageInstaller::recoverInterrupted(m_installDir, fileFaultsForTests);
    for (const QString &folder : recovery.finished)
        log(QStringLiteral("上次中断的安装已完成，已删除%1").arg(folder));
    for (const QString &folder : recovery.rolledBack)
        log(QStringLiteral("上次中断的安装已撤销，已恢复原文件并删除%1").arg(folder));
    for (const QString &folder : recovery.removed)
        log(QStringLiteral("已删除临时文件夹%1").arg(folder));
    // These reasons are only logged; whether the run may continue is decided by recovery.ok()
    // alone.
    for (const QString &reason : recovery.notRemoved)
        log(reason);
    if (recovery.ok())
        return true;
    if (!recovery.journalNotRemoved.isEmpty()) {
        // Left there, it would put back at the next start whatever this one
        // installed under its names.
        finish(Result::JournalNotRemoved, recovery.errorText);
        warn(QStringLiteral("上次未完成的安装已撤销，但它的安装记录%1无法删除：\n%2\n"
                            "在它删除之前不会安装更新，否则下次启动时会按它撤销新的安装。"
                            "请关闭占用它的程序后重新运行更新程序。")
                 .arg(QDir::toNativeSeparators(recovery.journalNotRemoved), recovery.errorText));
        return false;
    }
    if (!recovery.journalUnreadable.isEmpty()) {
        // Nothing of it was put back: acting on a record it cannot trust
        // could undo what is not the installer's.
        finish(Result::JournalUnreadable, recovery.errorText);
        warn(QStringLiteral("上次未完成的安装记录%1无法读取：\n%2\n没有按它恢复任何文件，它所在的文件夹"
                            "（原文件的备份在%3）保持不动，在它删除之前不会安装更新。")
                 .arg(QDir::toNativeSeparators(recovery.journalUnreadable), recovery.errorText,
                      QDir::toNativeSeparators(recovery.backupFolder)));
        return false;
    }
    // A new installation over one not put back would be undone with it.
    restoreFailed(recovery.notRestored, recovery.backupFolder, recovery.errorText);
    return false;
}

// Serves both the recovery at start and a failed install() of this run. An empty notRestored list
// means that the files themselves are back, which gives the milder outcome.
void UpdateSession::restoreFailed(const QStringList &notRestored, const QString &backupFolder,
                                  const QString &reason)
{
    if (notRestored.isEmpty()) {
        // Every file went back; only forcing the folders to disk failed.
        finish(Result::RestoreUnconfirmed, QStringLiteral("备份:%1 %2").arg(backupFolder, reason));
        warn(QStringLiteral("原文件均已恢复，但未能确认写入磁盘：\n%1\n原文件的备份保存在%2，"
                            "下次启动更新程序时会再次恢复并确认。")
                 .arg(reason, QDir::toNativeSeparators(backupFolder)));
        return;
    }
    finish(Result::RestoreFailed, QStringLiteral("未恢复:%1 备份:%2 %3")
                                          .arg(notRestored.join(QLatin1Char(',')), backupFolder, reason));
    warn(QStringLiteral("以下原文件未能恢复：\n%1\n原文件的备份保存在%2，下次启动更新程序时会再次尝试恢复。")
             .arg(notRestored.join(QLatin1Char('\n')), QDir::toNativeSeparators(backupFolder)));
}

// Callers use this after finish(), so the message box comes after onFinished, and the session must
// still exist when that callback returns. An unset callback is skipped, since calling an empty
// std::function throws.
void UpdateSession::warn(const QString &text)
{
    if (onWarning)
        onWarning(QStringLiteral("更新失败"), text);
}

// Starts one request of a download; redirects counts those already followed, and 0 marks the first
// request. download and done are taken by value, because the deadline is set in this copy and both
// have to travel on to the next request.
void UpdateSession::fetch(const QUrl &url, Download download, int redirects, FetchDone done)
{
    HttpTransfer::Request request;
    request.url = url;
    HttpTransfer::Limits limits = download.limits;
    // The first request has the whole deadline, which starts with it; a
    // redirect gets what is left of it. Taking the first request's share from
    // a deadline started before had given it a few milliseconds less on a
    // busy machine, and a time-out named that share instead of the deadline.
    if (redirects == 0)
        download.deadline = QDeadlineTimer(limits.deadlineMs);
    else
        limits.deadlineMs = int(qMax<qint64>(1, download.deadline.remainingTime()));
    // After a redirect, or when the package follows the signature, this replaces the transfer
    // whose answer is still being handled. Callers therefore do nothing more with that answer once
    // fetch() has returned.
    m_transfer = std::make_unique<HttpTransfer>(request, limits);
    if (download.isPackage) {
        m_transfer->onProgress = [this](qint64 received, qint64 total) {
            if (onProgress)
                onProgress(received, total);
        };
        // Only the answer that is the package is kept; a redirect's body or
        // an error page is counted and dropped.
        m_transfer->bodySink = [this](int status, const char *data, qint64 size) {
            return status != 200 || m_installer->appendToPackage(data, size);
        };
    }
    const bool started = m_transfer->start(m_http, [this, url, download, redirects, done](const HttpTransfer::Answer &answer) {
        arrived(url, download, redirects, answer, done);
    });
    // A transfer that could not start brings no answer, so the failure is reported and done is
    // called from here.
    if (!started) {
        finish(download.failure, QStringLiteral("%1 无法开始下载：%2").arg(url.toString(), m_transfer->setUpError()));
        done(Fetched());
    }
}

// Turns the end of a transfer into an outcome. Each path either calls done once or passes it to
// the next request through redirected(), and a failing path calls finish() before done, so the
// specific reason is the one recorded.
void UpdateSession::arrived(const QUrl &url, const Download &download, int redirects,
                            const HttpTransfer::Answer &answer, const FetchDone &done)
{
    // This warning is additional: the code goes on and reports the outcome from answer.end as for
    // other failures.
    if (answer.tlsFailed && onWarning)
        onWarning(QStringLiteral("下载错误"), QStringLiteral("下载过程中出现了错误"));
    const bool timedOut = answer.end == HttpTransfer::End::TimedOut || answer.end == HttpTransfer::End::TooSlow;
    // The ends with a result of their own are taken first, because the general branch further down
    // would turn them into the plain failure of the download.
    if (answer.end == HttpTransfer::End::TooSlowToFinish) {
        finish(Result::DownloadTooSlow, QStringLiteral("%1的%2").arg(url.toString(), answer.reason));
        done(Fetched());
        return;
    }
    // m_installer is used without a check: only the package has a body sink, and its fetch starts
    // after prepareStaging() has made the installer.
    if (answer.end == HttpTransfer::End::NotStored) {
        packageNotStored(QStringLiteral("%1的%2：%3").arg(url.toString(), answer.reason, m_installer->errorText()));
        done(Fetched());
        return;
    }
    if (answer.end != HttpTransfer::End::Completed) {
        finish(timedOut ? download.timedOut : download.failure,
               QStringLiteral("%1的%2").arg(url.toString(), answer.reason));
        done(Fetched());
        return;
    }
    // Redirects are looked at before the status, since a 3xx answer would otherwise fail the test
    // for 200.
    if (redirected(url, download, redirects, answer, done))
        return;
    // Only 200 is accepted, the same status for which the body sink stores data. Another success
    // code such as 206 ends the run, as nothing of it was written to the package file.
    if (answer.status != 200) {
        finish(download.failure, QStringLiteral("%1 status:%2").arg(url.toString(), QString::number(answer.status)));
        done(Fetched());
        return;
    }
    Fetched fetched;
    fetched.ok = true;
    fetched.body = answer.body;
    done(fetched);
}

// Returns true when the answer was dealt with here, by following it or by refusing it. False
// leaves it to arrived(), which then fails a 3xx without a Location like other answers that are
// not 200.
bool UpdateSession::redirected(const QUrl &url, const Download &download, int redirects,
                               const HttpTransfer::Answer &answer, const FetchDone &done)
{
    QByteArray location;
    // The loop runs to the end, so the last Location header is used if there are several.
    for (const auto &header : answer.headers) {
        if (header.first.compare("Location", Qt::CaseInsensitive) == 0)
            location = header.second;
    }
    if (answer.status < 300 || answer.status >= 400 || location.isEmpty())
        return false;
    // A relative Location is resolved against the address just requested, so "/b" stays on the
    // same server and passes the check below.
    const QUrl next = url.resolved(QUrl::fromEncoded(location));
    // Installed serves here as "not refused", as neither check below can set it.
    Result refused = Result::Installed;
    // With a limit of 5, the answers seen with redirects 0 to 4 are followed. The one seen with 5
    // is the sixth redirect and is refused, so a download makes at most six requests.
    if (redirects >= kMaxRedirects) {
        refused = Result::TooManyRedirects;
        finish(refused, QStringLiteral("%1 第%2次重定向").arg(url.toString(), QString::number(redirects + 1)));
    } else if (!isSameServer(url, next)) {
        refused = Result::RedirectRefused;
        finish(refused, QStringLiteral("%1 -> %2").arg(url.toString(), next.toString()));
    }
    if (refused != Result::Installed) {
        done(Fetched());
        return true;
    }
    log(QStringLiteral("重定向 %1 -> %2").arg(url.toString(), next.toString()));
    // The count above 0 makes fetch() keep the deadline in download. If 20 seconds of the
    // package's 1800 are gone, the next request gets 1780.
    fetch(next, download, redirects + 1, done);
    return true;
}

void UpdateSession::packageArrived(const QByteArray &signature)
{
    if (!packageRead(m_installer->readPackage()))
        return;
    PackageSignatureVerifier verifier(m_publicKeyPem);
    if (!verifier.verify(m_installer->package(), signature)) {
        finish(Result::BadSignature, verifier.errorText());
        return;
    }
    log(QStringLiteral("更新包签名有效，%1字节").arg(m_installer->package().size()));
    stage(QStringLiteral("正在写入临时文件"));
    // m_installing is still false during this pause, so the run can be cancelled although the
    // signature has been accepted.
    after(pauseMs, [this]() { unpackAndInstall(); });
}

// The bytes checked are the Updater's own copy; a file that is not what came,
// or changed after the check, says that something else writes there, and
// nothing of it is installed.
bool UpdateSession::packageRead(PackageFile::Read read)
{
    switch (read) {
    case PackageFile::Read::Done:
        return true;
    case PackageFile::Read::Changed:
        finish(Result::PackageChanged, m_installer->errorText());
        break;
    case PackageFile::Read::Failed:
        finish(Result::PackageUnreadable, m_installer->errorText());
        break;
    }
    warn(QStringLiteral("%1\n%2").arg(resultText(read == PackageFile::Read::Changed ? Result::PackageChanged
                                                                                      : Result::PackageUnreadable),
                                      QDir::toNativeSeparators(m_installer->errorText())));
    return false;
}

// The flags are tested first, so a second call, or one after the installation began, changes
// nothing. A timer already waiting is not stopped here; unpackAndInstall() checks m_finished when
// it fires.
bool UpdateSession::cancel()
{
    if (!canCancel())
        return false;
    // Dropped before the staging folder goes: nothing more is written there.
    m_transfer.reset();
    finish(Result::Cancelled);
    return true;
}

void UpdateSession::unpackAndInstall()
{
    // Cancelled during the pause before it.
    if (m_finished)
        return;
    // Set before onInstalling is called, so that a cancel() made from that callback is already
    // refused.
    m_installing = true;
    if (onInstalling)
        onInstalling();
    stage(QStringLiteral("正在解压缩"));
    m_installer->onPackageCompared = onPackageCompared;
    if (!packageRead(m_installer->packageStillAsRead()))
        return;
    // A failure here leaves before unpack() and install() are called.
    if (!m_installer->keepPackage()) {
        finish(Result::InstallFailed, m_installer->errorText());
        return;
    }
    if (!m_installer->unpack(m_installer->package())) {
        unpackFailed();
        return;
    }
    if (!m_installer->install()) {
        // The order of the tests matters: an uncertain commit has its new files in place and must
        // not be reported as a rollback. Then a kept backup means that the rollback was incomplete
        // or unconfirmed, and what is left is a plain failure.
        if (m_installer->commitUncertain()) {
            finish(Result::CommitUnconfirmed, m_installer->errorText());
            warn(m_installer->errorText());
        } else if (m_installer->keepsBackup())
            restoreFailed(m_installer->notRestored(), m_installer->backupFolder(), m_installer->errorText());
        else
            finish(Result::InstallFailed, m_installer->errorText());
        return;
    }
    log(QStringLiteral("更新包已安装到%1").arg(m_installDir));
    // With the default pause of 1000 ms the text stays for 2 seconds, and finishStages() adds two
    // more pauses, so onFinished comes about 4 seconds after the installation.
    after(2 * pauseMs, [this]() { finishStages(); });
}

// A package that could not be unpacked for want of room or a write is sound:
// said as what it is, with the file and why, as a download that cannot be
// stored is.
void UpdateSession::unpackFailed()
{
    using Failure = PackageInstaller::UnpackFailure;
    const QString reason = m_installer->errorText();
    const Failure failure = m_installer->unpackFailure();
    // Failures other than these two are blamed on the package and end without a message box; the
    // two disk failures also get advice on what to do.
    if (failure != Failure::DiskFull && failure != Failure::NotWritten) {
        finish(Result::BadPackage, reason);
        return;
    }
    const bool full = failure == Failure::DiskFull;
    finish(full ? Result::UnpackDiskFull : Result::UnpackNotWritten, reason);
    warn(QStringLiteral("%1：\n%2\n未安装更新，原文件保持不变。%3")
             .arg(full ? QStringLiteral("安装文件夹所在磁盘空间不足，更新文件无法解压")
                       : QStringLiteral("更新文件无法写入临时文件夹"),
                  reason,
                  full ? QStringLiteral("请清理磁盘空间后重新运行更新程序。")
                       : QStringLiteral("请检查安装文件夹所在磁盘的空间和权限后重新运行更新程序。")));
}

void UpdateSession::finishStages()
{
    stage(QStringLiteral("正在清理临时文件"));
    // The new files are already in place, so a folder that cannot be removed is only logged and
    // the outcome stays Installed. finish() will try the removal once more.
    if (!m_installer->removeStaging())
        log(m_installer->errorText());
    after(pauseMs, [this]() {
        stage(QStringLiteral("清理完毕"));
        after(pauseMs, [this]() { finish(Result::Installed); });
    });
}

void UpdateSession::stage(const QString &text)
{
    if (onStage)
        onStage(text);
}

void UpdateSession::log(const QString &line)
{
    if (!m_logFile.isOpen())
        return;
    // The tempDirString line begins a line of its own; the others carry the time.
    const QString text = line.startsWith(QLatin1String("tempDirString:"))
            ? line
            : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line;
    // Each line is flushed at once, so that the lines written so far are not lost in the buffer if
    // the process is killed.
    m_logFile.write(text.toUtf8() + '\n');
    m_logFile.flush();
}

// Ends the run: removes the staging folder, logs the outcome, shows it as the last stage text and
// then calls onFinished. Later calls do nothing.
void UpdateSession::finish(Result result, const QString &detail)
{
    if (m_finished)
        return;
    // Set before any callback runs, so that a cancel() made from onStage or onFinished returns
    // false instead of ending the run a second time.
    m_finished = true;
    // Whatever failed, nothing of the package stays behind but the backup of
    // files a rollback could not put back.
    if (m_installer && !m_installer->removeStaging())
        log(m_installer->errorText());
    log(detail.isEmpty() ? resultText(result) : resultText(result) + QStringLiteral(": ") + detail);
    stage(resultText(result));
    if (onFinished)
        onFinished(result);
}

// The step runs from the event loop even when ms is 0, never inside this call, so the calling
// method has returned by then. finish() does not cancel waiting steps.
void UpdateSession::after(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, &m_timers, std::move(step));
}
