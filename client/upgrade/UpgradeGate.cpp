/*
 * Runs the start-up upgrade check in one pass. run() gets its answer through askService, which
 * sends checkAndRefresh to a pool task and spins a local event loop until the answer is posted
 * back. That task also refreshes outdated configuration files, so they are settled before program
 * versions are compared. A newer version goes to offerUpgrade, which asks the user and starts the
 * updater. A failed request or a failed refresh does not stop the client; it is logged and
 * start-up goes on.
 */
#include "upgrade/UpgradeGate.h"

#include "upgrade/UpdateInfoDialog.h"
#include "upgrade/UpgradeCommUtil.h"
#include "coreWidgets/MessageBoxUtil.h"
#include "util/DataDirectory.h"
#include "util/PackageSignatureVerifier.h"
#include "util/PooledTask.h"
#include "util/PostedCalls.h"
#include "util/StringUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <easylogging++.h>

namespace {

// UpgradeGate is no QObject and has no tr() of its own, so the context is given by hand. Where no
// translation is found, Qt returns the source text itself.
QString tr(const char *text)
{
    return QCoreApplication::translate("UpgradeGate", text);
}

bool askWithDialog(const QString &currentVersion, const QString &latestVersion, const QString &memo)
{
    UpdateInfoDialog dialog;
    dialog.setVersionInfo(currentVersion, latestVersion, memo);
    return dialog.exec() == QDialog::Accepted;
}

// Trimming lets a line still carrying its "\r\n" through: "12\r\n" gives 12. Empty text, "12a" and
// numbers beyond the range of int all give 0, which callers treat as the lowest version or as "not
// forced".
int decimal(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

UpgradeGate::UpgradeGate()
    : dataDir(DataDirectory::path())
    , serviceUrl(UpgradeCommUtil::upgradeServiceUrl())
    , packagePublicKey(PackageSignatureVerifier::builtInPublicKey())
    , runningVersion(StringUtil::getFileVersion(QCoreApplication::applicationFilePath()))
    , updaterProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Updater")))
    , askUpgrade(&askWithDialog)
    , showMessage([](QMessageBox::Icon icon, const QString &title, const QString &text) {
        MessageBoxUtil::showMessageBox(icon, title, text, nullptr);
    })
    , waitWithEvents(&StringUtil::waitWithEvents)
{
}

int UpgradeGate::readBrokerConfigVersion(const QString &path)
{
    // A folder of that name also ends here with 0, and 0 makes needsConfigRefresh ask for the
    // package.
    if (!QFileInfo(path).isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray line = file.readLine();
    // An editor may have put a byte-order mark in front of the number.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    return decimal(QString::fromUtf8(line));
}

bool UpgradeGate::isUsable(const UpgradeInfo &info)
{
    return info.httpStatus == 200 && info.code == 0;
}

bool UpgradeGate::needsConfigRefresh(int localVersion, const QString &settingVersion)
{
    // A local 0 forces the refresh whatever the server sent, even an empty version. Otherwise the
    // server must be strictly ahead: with local 3, "4" refreshes, while "3" or unreadable text (0)
    // does not.
    return localVersion < 1 || decimal(settingVersion) > localVersion;
}

bool UpgradeGate::isNewerVersion(const QString &serverVersion, const QString &runningVersion)
{
    const QStringList server = serverVersion.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList running = runningVersion.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Empty parts are kept, so "1..2.3" still has four and its gap counts as 0. A running version
    // that could not be read has the wrong number of parts and thus never leads to an offer.
    if (server.size() != 4 || running.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const int serverPart = decimal(server.at(i));
        const int runningPart = decimal(running.at(i));
        if (serverPart != runningPart)
            return serverPart > runningPart;
    }
    return false;
}

bool UpgradeGate::isForced(const UpgradeInfo &info)
{
    return decimal(info.forceUpgrade) > 0;
}

UpgradeGate::Outcome UpgradeGate::run(const QString &segment, int brokerConfigVersion)
{
    const UpgradeInfo info = askService(segment, brokerConfigVersion);
    if (!isUsable(info))
        return Outcome::Continue;
    if (!isNewerVersion(info.programVersion, runningVersion))
        return Outcome::Continue;
    return offerUpgrade(segment, info);
}

UpgradeInfo UpgradeGate::askService(const QString &segment, int brokerConfigVersion) const
{
    // main runs the gate before the program's event loop: the loop here is
    // the thread's only one, so no handler of another event is on the stack
    // while it runs, and the splash keeps painting until the answer is an
    // event of its own.
    if (QThread::currentThread()->loopLevel() > 0)
        LOG(ERROR) << QStringLiteral("升级检查在事件处理中等待服务应答");
    QEventLoop loop;
    UpgradeInfo info;
    // The answer comes back as an event of this thread. Even if the task finishes before exec() is
    // entered, the call waits in the queue, and its quit() acts on a running loop.
    const PostedCalls::Poster toGate = (new PostedCalls(&loop))->poster();
    // The task gets copies of the members, and checkAndRefresh is static, so the pool thread never
    // touches the gate object.
    const QUrl url = serviceUrl;
    const QString target = dataDir;
    const QByteArray key = packagePublicKey;
    // info and loop live on this stack frame and are captured by reference, so the frame must not
    // be left before the posted call has run.
    PooledTask::start([toGate, url, segment, brokerConfigVersion, target, key, &info, &loop] {
        const UpgradeInfo answered = checkAndRefresh(url, segment, brokerConfigVersion, target, key);
        // The task only passes the reference on; info is written here, on the waiting thread, so
        // it needs no lock.
        toGate([answered, &info, &loop] {
            info = answered;
            loop.quit();
        });
    });
    loop.exec();
    return info;
}

// A pool task: the exchanges with the service and the refresh of the
// default configuration, before any manager reads BrokerConfig.ini.
UpgradeInfo UpgradeGate::checkAndRefresh(const QUrl &serviceUrl, const QString &segment, int brokerConfigVersion,
                                         const QString &dataDir, const QByteArray &publicKey)
{
    const UpgradeInfo info = UpgradeCommUtil::getUpgradeInfo(serviceUrl, segment);
    if (!isUsable(info)) {
        // One arg() call fills all three places at once, so a "%1" inside the service's message
        // stays plain text.
        LOG(INFO) << QStringLiteral("未获得可用的升级信息，跳过升级检查 status:%1 code:%2 %3")
                             .arg(QString::number(info.httpStatus), QString::number(info.code), info.message);
        return info;
    }
    if (needsConfigRefresh(brokerConfigVersion, info.settingVersion)) {
        LOG(INFO) << QStringLiteral("本地默认配置版本:%1 服务器版本:%2，开始更新")
                             .arg(QString::number(brokerConfigVersion), info.settingVersion);
        // The result affects only the log: the answer is returned either way, and a newer program
        // is still offered.
        if (!UpgradeCommUtil::updateDefaultConfig(serviceUrl, segment, dataDir, publicKey))
            LOG(ERROR) << QStringLiteral("本地默认配置文件更新失败！");
    }
    return info;
}

UpgradeGate::Outcome UpgradeGate::offerUpgrade(const QString &segment, const UpgradeInfo &info)
{
    LOG(INFO) << QStringLiteral("发现新版本:%1 当前版本:%2 强制:%3")
                         .arg(info.programVersion, runningVersion, info.forceUpgrade);
    if (askUpgrade(runningVersion, info.programVersion, info.memo)) {
        // The updater is detached so that it outlives this process; the segment is its only
        // argument.
        if (QProcess::startDetached(updaterProgram, QStringList{segment})) {
            LOG(INFO) << QStringLiteral("已启动升级程序:%1").arg(updaterProgram);
            waitWithEvents(500);
            return Outcome::UpgradeStarted;
        }
        LOG(ERROR) << QStringLiteral("无法启动升级程序:%1").arg(updaterProgram);
        showMessage(QMessageBox::Critical, tr("升级失败"),
                    tr("无法启动升级程序，请稍后重试或联系管理员"));
        // An optional upgrade whose updater fails to start lets the client go on; a forced one
        // ends it.
        return isForced(info) ? Outcome::UpdaterStartFailed : Outcome::Continue;
    }
    // Reached only after the user declined, since both results of starting the updater have
    // returned above.
    if (isForced(info)) {
        showMessage(QMessageBox::Warning, tr("强制升级"), tr("您必须安装此更新才能继续使用"));
        return Outcome::ForcedUpgradeDeclined;
    }
    return Outcome::Continue;
}
