/*
 * Runs the client's start-up as one blocking sequence of replaceable steps on the GUI thread. The
 * constructor fills the general hooks with working defaults, and run() calls those and the ones
 * set from outside in a fixed order: configuration, upgrade gate, managers, market servers, market
 * connection, main window. Each stage must succeed before the next begins, and a failed one
 * returns from run() at once with its exit code. Between stages the code polls, first for the
 * store to finish the managers' posted work, then for the market status, and lets events run
 * meanwhile so that the splash stays alive.
 */
#include "ClientStartup.h"

#include "MarketManagerSignalReceiveInMain.h"
#include "coreWidgets/MessageBoxUtil.h"
#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"
#include "db/LocalDBManager.h"
#include "db/StoreRefusal.h"
#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "platform/FileLock.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/StringUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTextCodec>
#include <QThread>

#include <easylogging++.h>

#include <memory>

namespace {
QString tr(const char *text)
{
    // The class is not a QObject, so the translation context is named here by hand; without a
    // matching translation Qt returns the source text itself.
    return QCoreApplication::translate("ClientStartup", text);
}
} // namespace

const char *const ClientStartup::dataLockFileName = ".client.lock";

ClientStartup::ClientStartup()
    : dataDir(DataDirectory::path())
{
    // An empty function rather than none, because run() and waitForStore() call it unchecked and
    // calling an empty std::function throws.
    showSplashMessage = [](const QString &) {};
    showMessage = [](QMessageBox::Icon icon, const QString &title, const QString &text) {
        MessageBoxUtil::showMessageBox(icon, title, text, nullptr);
    };
    runUpgradeGate = [](const QString &segment, int version) {
        return UpgradeGate().run(segment, version);
    };
    // Blocks the calling thread, so no repaint or queued signal is handled meanwhile. The value
    // must not be negative, since the cast to ulong would turn it into a very long sleep.
    sleepWithoutEvents = [](int ms) { QThread::msleep(ulong(ms)); };
    waitWithEvents = [](int ms) { StringUtil::waitWithEvents(ms); };
    storeMark = [] { return LocalStore::instance()->mark(); };
    storePassed = [](quint64 mark) { return LocalStore::instance()->passed(mark); };
    storeWaiting = [] { return LocalStore::instance()->waiting(); };
}

bool ClientStartup::claimDataFolder(FileLock *lock)
{
    const QString folder = QDir::toNativeSeparators(dataDir);
    const QString path = QDir(dataDir).filePath(QLatin1String(dataLockFileName));
    QString error;
    // The folder itself, which no move or deletion of its lock file
    // replaces: a client started while the first one's lock file was gone
    // would open the same database and arm the same orders.
    switch (lock->tryLockFolder(dataDir, QLatin1String(dataLockFileName), &error)) {
    case FileLock::Result::Locked:
        return true;
    case FileLock::Result::HeldElsewhere:
        showMessage(QMessageBox::Critical, tr("启动错误"),
                    tr("数据文件夹%1正由另一个已启动的客户端使用，本次启动已停止。\n"
                       "一个数据文件夹只能运行一个客户端，请使用已打开的客户端。")
                        .arg(folder));
        return false;
    case FileLock::Result::Failed:
        showMessage(QMessageBox::Critical, tr("启动错误"),
                    tr("无法锁定数据文件夹%1（锁文件%2：%3），本次启动已停止。\n"
                       "它应是该文件夹中的普通文件，请检查或删除它后重新启动。")
                        .arg(folder, QDir::toNativeSeparators(path), error));
        return false;
    }
    // Reached only by a result outside the three cases, which counts as not claimed.
    return false;
}

QList<ClientStartup::ManagerStep> ClientStartup::productionManagers()
{
    return {
        {"LocalDBManager",
         [] {
             LocalStore *store = LocalStore::instance();
             // Posting returns before the tables are ready. The step stands first in the list so
             // that its work is posted ahead of what the later managers post, and run() waits for
             // the store before going on.
             store->post(tr("本地数据库的表结构"), [store] {
                 LocalDBManager::instance()->init();
                 LocalDBManager::instance()->updateSchemaUntilCurrent(store->retrySetup({}));
             });
         }},
        {"TradeBrokerInfoManager", [] { TradeBrokerInfoManager::instance()->initBrokerInfo(); }},
        {"TradeAccountInfoManager", [] { TradeAccountInfoManager::instance()->initAccountInfo(); }},
        {"RiskSettingManager", [] { RiskSettingManager::instance()->initRiskSetting(); }},
        {"LocalPriceCondOrderManager", [] { LocalPriceCondOrderManager::instance()->init(); }},
        {"LocalTimeCondOrderManager", [] { LocalTimeCondOrderManager::instance()->init(); }},
        {"LocalGridCondManager", [] { LocalGridCondManager::instance()->init(); }},
        {"LocalPositionStrategyManager", [] { LocalPositionStrategyManager::instance()->init(); }},
        {"LocalAutoStopLossManager", [] { LocalAutoStopLossManager::instance()->init(); }},
        {"LocalStrategyManager", [] { LocalStrategyManager::instance()->init(); }},
        {"TraderDataManager", [] { TraderDataManager::instance()->init(); }},
    };
}

QString ClientStartup::readSegment(const QString &defaultConfigPath)
{
    QSettings settings(DataFolderFile::pathToOpen(defaultConfigPath), QSettings::IniFormat);
    // Must come before the first value is read, because Qt 5 does not otherwise read the file's
    // plain non-ASCII text as UTF-8.
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    // A missing key yields an invalid QVariant, whose string is empty; run() stops on that.
    return settings.value("Config/Segment").toString();
}

int ClientStartup::run()
{
    showSplashMessage(tr("正在获取基础数据..."));

    const QString defaultConfigPath = dataDir + "/DefaultConfig.ini";
    const QString segment = readSegment(defaultConfigPath);
    if (segment.isEmpty()) {
        LOG(ERROR) << "基础数据读取错误，请检查本地配置文件" << defaultConfigPath;
        showMessage(QMessageBox::Warning, tr("错误"), tr("基础数据读取错误，请检查本地配置文件"));
        return 0;
    }

    const int brokerConfigVersion =
        UpgradeGate::readBrokerConfigVersion(dataDir + "/BrokerConfig.ini");
    // Every outcome but Continue ends start-up here, before any manager is initialised, and still
    // returns 0.
    if (runUpgradeGate(segment, brokerConfigVersion) != UpgradeGate::Outcome::Continue)
        return 0;

    for (const ManagerStep &step : qAsConst(managers))
        step.init();
    // The init calls above may return with their database work still queued, so this wait has to
    // follow the whole loop.
    waitForStore();
    sleepWithoutEvents(managerPauseMs);

    chooseMarketServers(defaultConfigPath);
    LOG(INFO) << QString("开始初始化，连接行情服务器:%1").arg(chosenServerName());
    showSplashMessage(tr("正在连接行情服务器..."));

    initMarketManager();
    enableOuterMarketAsConfigured();
    auto receiver = std::make_unique<MarketManagerSignalReceiveInMain>();
    // Connected before startQuote so that the first progress texts are not missed. The lambda
    // holds this, and the receiver is local to run(), so the early returns below end the
    // connection too.
    connectMarketProgress(receiver.get(), [this](const QString &text) {
        showSplashMessage(tr("行情服务器连接成功，正在进行行情初始化\n") + text);
    });
    startQuote(chosenServerIP(), chosenServerPort());

    int waits = 0;
    // With the defaults this allows 20 waits of 500 ms, about 10 seconds; the wait for Ready below
    // allows 90 of 1000 ms, about 90 seconds.
    const bool connected =
        waitForMarketStatus(marketStatusConnected, connectedWaitCount, connectedWaitMs, &waits);
    LOG(INFO) << QString("sleepCounter: %1  行情服务器连接状态：%2").arg(waits).arg(marketStatus());
    if (!connected) {
        showMessage(QMessageBox::Critical, tr("启动错误"), tr("无法连接行情服务器，请重新启动"));
        return -1;
    }
    if (!waitForMarketStatus(marketStatusReady, readyWaitCount, readyWaitMs, &waits)) {
        showMessage(QMessageBox::Critical, tr("启动错误"), tr("行情服务器初始化失败，请重新启动"));
        return -1;
    }

    // Cuts the progress connection before the main window takes over, so a late text can no longer
    // write to the splash.
    receiver.reset();
    LOG(INFO) << "初始化完毕，开始启动主界面";
    return runMainWindow();
}

void ClientStartup::waitForStore()
{
    // Taken once, before the loop, so work posted during the wait does not prolong it. There is no
    // time limit: only the mark passing ends the loop.
    const quint64 mark = storeMark();
    QElapsedTimer waited;
    waited.start();
    bool held = false;
    while (!storePassed(mark)) {
        const LocalStore::Waiting waiting = storeWaiting();
        // With the default of 1000, work that has run 999 ms stays silent and 1000 ms is reported.
        if (!waiting.what.isEmpty() && waiting.forMs >= storeHeldAfterMs) {
            if (!held)
                LOG(WARNING) << StoreRefusal::held() + QStringLiteral("，启动等待其释放（%1）").arg(waiting.what);
            held = true;
            // Refreshed on each pass, unlike the log line, so the seconds keep counting. They run
            // from the start of the whole wait, in whole seconds: 2400 ms shows as 2.
            showSplashMessage(StoreRefusal::held()
                              + tr("，已等待%1秒\n正在读取：%2").arg(waited.elapsed() / 1000).arg(waiting.what));
        }
        waitWithEvents(storeWaitPassMs);
    }
    // Only a reported hold replaced the splash text, so only then is it put back.
    if (held) {
        LOG(INFO) << QStringLiteral("启动等待本地数据库%1秒").arg(waited.elapsed() / 1000);
        showSplashMessage(tr("正在获取基础数据..."));
    }
}

bool ClientStartup::waitForMarketStatus(int wanted, int count, int ms, int *waits)
{
    *waits = 0;
    // A manager that is already Ready has passed Connected: a fast server must
    // not fail the connected wait.
    const auto reached = [this, wanted] {
        const int status = marketStatus();
        return status == wanted || (wanted == marketStatusConnected && status == marketStatusReady);
    };
    // The status is read before each wait and once more after the last, so a count of 20 gives up
    // to 21 reads. Success on that final read also leaves *waits at 20, so callers must go by the
    // returned bool.
    for (int i = 0; i < count; ++i) {
        if (reached())
            return true;
        waitWithEvents(ms);
        ++*waits;
    }
    return reached();
}
