#include "ClientStartup.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "db/LocalDBManager.h"
#include "manager/market/MarketManager.h"
#include "platform/FileLock.h"
#include "support/ChildRun.h"
#include "support/FolderEvents.h"
#include "util/DataDirectory.h"
#include "util/ExitOrder.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// A start-up whose every outside effect is recorded instead of done.
class ClientStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeDefaultConfig("[Config]\nSegment=vorbek\n");
        startup.dataDir = dir.path();
        startup.showSplashMessage = [this](const QString &text) { splash << text; };
        startup.showMessage = [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            boxes << QString("%1|%2|%3").arg(int(icon)).arg(title, text);
        };
        startup.runUpgradeGate = [this](const QString &segment, int version) {
            events << QString("gate %1 %2").arg(segment).arg(version);
            return gateOutcome;
        };
        for (const char *name : {"db", "broker", "account", "risk", "trader"})
            startup.managers << ClientStartup::ManagerStep{name, [this, name] { events << name; }};
        startup.sleepWithoutEvents = [this](int ms) { events << QString("sleep %1").arg(ms); };
        startup.chooseMarketServers = [this](const QString &) { events << "choose"; };
        startup.chosenServerName = [] { return QString("行情站点1"); };
        startup.chosenServerIP = [] { return QString("127.0.0.1"); };
        startup.chosenServerPort = [] { return 32235; };
        startup.initMarketManager = [this] { events << "market init"; };
        startup.enableOuterMarketAsConfigured = [this] { events << "outer"; };
        startup.connectMarketProgress = [this](QObject *, std::function<void(const QString &)> onText) {
            progress = std::move(onText);
        };
        startup.startQuote = [this](const QString &ip, int port) {
            events << QString("start %1:%2").arg(ip).arg(port);
        };
        startup.marketStatus = [this] {
            return statusAfterWaits.isEmpty() ? 0 : statusAfterWaits.value(qMin(waits, statusAfterWaits.size() - 1));
        };
        startup.waitWithEvents = [this](int ms) {
            waitedMs += ms;
            ++waits;
            if (progress)
                progress("正在获取合约一览");
        };
        startup.runMainWindow = [this] {
            events << "main window";
            return 7;
        };
    }

    void writeDefaultConfig(const QByteArray &text)
    {
        QFile file(dir.filePath("DefaultConfig.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QTemporaryDir dir;
    ClientStartup startup;
    QStringList events;
    QStringList splash;
    QStringList boxes;
    UpgradeGate::Outcome gateOutcome = UpgradeGate::Outcome::Continue;
    std::function<void(const QString &)> progress;
    // Status seen after n waits (the last entry holds from then on).
    QList<int> statusAfterWaits;
    int waits = 0;
    int waitedMs = 0;
};

TEST_F(ClientStartupTest, MissingSegmentStopsBeforeAnyRequest)
{
    for (const QByteArray &config : {QByteArray("[Config]\nSegment=\n"), QByteArray("")}) {
        events.clear();
        boxes.clear();
        writeDefaultConfig(config);
        EXPECT_EQ(startup.run(), 0);
        EXPECT_TRUE(events.isEmpty()) << events.join(",").toStdString();
        EXPECT_EQ(boxes, QStringList{QString("%1|错误|基础数据读取错误，请检查本地配置文件")
                                         .arg(int(QMessageBox::Warning))});
    }
}

TEST_F(ClientStartupTest, UpgradeOutcomesOtherThanContinueEndStartUp)
{
    for (auto outcome : {UpgradeGate::Outcome::UpgradeStarted, UpgradeGate::Outcome::ForcedUpgradeDeclined,
                         UpgradeGate::Outcome::UpdaterStartFailed}) {
        events.clear();
        gateOutcome = outcome;
        EXPECT_EQ(startup.run(), 0);
        EXPECT_EQ(events, QStringList{"gate vorbek 0"});
    }
}

TEST_F(ClientStartupTest, ReadyServerRunsEveryStepInOrder)
{
    QFile broker(dir.filePath("BrokerConfig.ini"));
    ASSERT_TRUE(broker.open(QIODevice::WriteOnly));
    broker.write("12\n[Broker]\n");
    broker.close();
    statusAfterWaits = {3, 4, 4, 5};

    EXPECT_EQ(startup.run(), 7);
    EXPECT_EQ(events, (QStringList{"gate vorbek 12", "db", "broker", "account", "risk", "trader",
                                   "sleep 1000", "choose", "market init", "outer",
                                   "start 127.0.0.1:32235", "main window"}));
    EXPECT_EQ(splash.first(), "正在获取基础数据...");
    EXPECT_TRUE(splash.contains("正在连接行情服务器..."));
    EXPECT_TRUE(splash.contains("行情服务器连接成功，正在进行行情初始化\n正在获取合约一览"));
    EXPECT_TRUE(boxes.isEmpty());
}

// The managers' reads and the schema run on the store thread; the start
// waits for them with its events running. A piece of work that runs past a
// second waits on another program's lock: the splash says so, and what it
// reads, until the store has run the start's work; a store that answers at
// once shows nothing of it.
TEST_F(ClientStartupTest, TheSplashSaysWhileTheStartWaitsOnAHeldDatabase)
{
    statusAfterWaits = {5};
    QList<quint64> marks;
    startup.storeMark = [] { return quint64(5); };
    startup.storePassed = [&](quint64 mark) {
        marks << mark;
        return waits >= 4;
    };
    startup.storeWaiting = [&] {
        return LocalStore::Waiting{QStringLiteral("交易账户"), waits < 2 ? 200 : 6000};
    };
    EXPECT_EQ(startup.run(), 7);
    EXPECT_EQ(marks.value(0), 5u);
    EXPECT_EQ(waits, 4);
    const QStringList held = splash.filter(QStringLiteral("本地数据库正被其他程序占用，已等待"));
    ASSERT_EQ(held.size(), 2) << splash.join('|').toStdString();
    EXPECT_TRUE(held.first().endsWith(QStringLiteral("秒\n正在读取：交易账户"))) << held.first().toStdString();
    // Once the store ran the start's work, the start goes on as before.
    EXPECT_EQ(splash.value(splash.lastIndexOf(held.last()) + 1), QStringLiteral("正在获取基础数据..."));
    EXPECT_EQ(events.mid(5, 2), (QStringList{"trader", "sleep 1000"}));
}

TEST_F(ClientStartupTest, ServerAlreadyReadyPassesTheConnectedWait)
{
    statusAfterWaits = {5};
    EXPECT_EQ(startup.run(), 7);
    EXPECT_EQ(waits, 0);
}

TEST_F(ClientStartupTest, TimeOutsStopWithTheirBoxAndMinusOne)
{
    struct Case
    {
        QList<int> statuses;
        int waitedMs;
        const char *text;
    };
    const Case cases[] = {
        {{3}, 20 * 500, "无法连接行情服务器，请重新启动"},
        {{4}, 20 * 0 + 90 * 1000, "行情服务器初始化失败，请重新启动"},
        {{6}, 20 * 500, "无法连接行情服务器，请重新启动"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        events.clear();
        waits = 0;
        waitedMs = 0;
        statusAfterWaits = c.statuses;
        EXPECT_EQ(startup.run(), -1);
        EXPECT_EQ(waitedMs, c.waitedMs);
        EXPECT_EQ(boxes, QStringList{QString("%1|启动错误|%2").arg(int(QMessageBox::Critical)).arg(c.text)});
        EXPECT_FALSE(events.contains("main window"));
    }
}

} // namespace

TEST(ClientStartupManagersTest, ProductionOrderIsTheStartUpOrder)
{
    QStringList names;
    for (const ClientStartup::ManagerStep &step : ClientStartup::productionManagers())
        names << step.name;
    EXPECT_EQ(names, (QStringList{"LocalDBManager", "TradeBrokerInfoManager", "TradeAccountInfoManager",
                                  "RiskSettingManager", "LocalPriceCondOrderManager",
                                  "LocalTimeCondOrderManager", "LocalGridCondManager",
                                  "LocalPositionStrategyManager", "LocalAutoStopLossManager",
                                  "LocalStrategyManager", "TraderDataManager"}));
}

namespace {

// The production managers, with the upgrade service and the market server's
// choice stood in for.
void withProductionManagers(ClientStartup *startup)
{
    startup->runUpgradeGate = [](const QString &, int) { return UpgradeGate::Outcome::Continue; };
    startup->managers = ClientStartup::productionManagers();
    startup->sleepWithoutEvents = [](int) {};
    startup->chooseMarketServers = [](const QString &) {};
    startup->chosenServerName = [] { return QString("行情站点1"); };
    startup->chosenServerIP = [] { return QString("127.0.0.1"); };
    startup->chosenServerPort = [] { return 1; };
}

} // namespace

// The production managers and the market-data manager with their threads
// running, and a server that never answers: start-up returns -1, and the
// process must still end every thread and then every manager.
TEST(ClientStartupExitTest, StopAfterTheManagersStartedEndsEveryThreadAtExit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile config(dir.filePath("DefaultConfig.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Config]\nSegment=vorbek\n");
    }
    DataDirectory::setPath(dir.path());

    ClientStartup startup;
    EXPECT_EQ(startup.dataDir, dir.path());
    withProductionManagers(&startup);
    MarketManager *market = MarketManager::instance();
    startup.initMarketManager = [market] { market->init(); };
    startup.enableOuterMarketAsConfigured = [] {};
    startup.connectMarketProgress = [market](QObject *context, std::function<void(const QString &)> onText) {
        QObject::connect(market, &MarketManager::signalMarketManagerInit, context, onText);
    };
    startup.startQuote = [](const QString &, int) {};
    startup.marketStatus = [market] { return int(market->getStatus()); };
    QStringList boxes;
    startup.showMessage = [&boxes](QMessageBox::Icon, const QString &, const QString &text) { boxes << text; };
    startup.connectedWaitCount = 2;
    startup.connectedWaitMs = 10;

    EXPECT_EQ(startup.run(), -1);
    EXPECT_EQ(boxes, QStringList{"无法连接行情服务器，请重新启动"});
    const QList<QThread *> threads{market->thread(),
                                   LocalPriceCondOrderManager::instance()->thread(),
                                   LocalTimeCondOrderManager::instance()->thread(),
                                   LocalPositionStrategyManager::instance()->thread(),
                                   LocalAutoStopLossManager::instance()->thread(),
                                   LocalStrategyManager::instance()->thread()};
    for (QThread *thread : threads) {
        EXPECT_NE(thread, qApp->thread());
        EXPECT_TRUE(thread->isRunning());
    }

    ExitOrder::stopThreads();
    for (QThread *thread : threads)
        EXPECT_TRUE(thread->isFinished());
    ExitOrder::run();
    DataDirectory::setPath(QString());
}

namespace {

// Set in a child run of this program: the data folder it starts on.
const char *const kChildVariable = "VK_CLIENT_START_FOLDER";
constexpr int kStoppedCode = 3;

// The client's start on the folder, as main runs it: the folder claimed
// first, then the production managers over its client.sqlite, the outside
// (upgrade service, market server, main window) stood in for. Prints each
// box; once started, says so and runs until its input closes.
[[noreturn]] void startOn(const QString &folder)
{
    DataDirectory::setPath(folder);
    FileLock lock;
    ClientStartup startup;
    startup.showMessage = [](QMessageBox::Icon, const QString &title, const QString &text) {
        std::printf("box %s|%s\n", title.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
    };
    if (!startup.claimDataFolder(&lock))
        ::_exit(kStoppedCode);
    LocalDBManager::instance()->setPasswordKeyFile(QDir(folder).filePath(QStringLiteral("accounts.key")));
    withProductionManagers(&startup);
    startup.initMarketManager = [] {};
    startup.enableOuterMarketAsConfigured = [] {};
    startup.connectMarketProgress = [](QObject *, std::function<void(const QString &)>) {};
    startup.startQuote = [](const QString &, int) {};
    startup.marketStatus = [] { return ClientStartup::marketStatusReady; };
    startup.runMainWindow = [] {
        std::printf("running\n");
        std::fflush(stdout);
        char line[8];
        while (std::fgets(line, sizeof line, stdin)) {
        }
        return 0;
    };
    ::_exit(startup.run());
}

class ClientDataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = qEnvironmentVariable(kChildVariable);
        if (!folder.isEmpty())
            startOn(folder);
        ASSERT_TRUE(dir.isValid());
        QFile config(dir.filePath("DefaultConfig.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Config]\nSegment=vorbek\n");
    }

    // A client started on the test's folder: this program run as a child.
    std::unique_ptr<QProcess> start() { return ChildRun::start(kChildVariable, dir.path()); }

    // Waits for the child's line that starts so; false when it ended first.
    static bool lineOf(QProcess &process, const QByteArray &start)
    {
        for (;;) {
            while (process.canReadLine()) {
                if (process.readLine().startsWith(start))
                    return true;
            }
            if (!process.waitForReadyRead(120000))
                return false;
        }
    }

    QTemporaryDir dir;
};

// What the folder's events were, "<name> <mask>", but those of the lock file
// and the opening and closing of the folder itself, which is locked too.
QStringList besideTheLock(const QList<FolderEvents::Event> &events)
{
    QStringList shown;
    for (const FolderEvents::Event &event : events) {
        if (event.name == QLatin1String(ClientStartup::dataLockFileName))
            continue;
        const std::uint32_t folderOpened = IN_ISDIR | IN_OPEN;
        const std::uint32_t folderClosed = IN_ISDIR | IN_CLOSE_NOWRITE;
        if (event.name.isEmpty() && (event.mask == folderOpened || event.mask == folderClosed))
            continue;
        shown << QStringLiteral("%1 %2").arg(event.name.isEmpty() ? QStringLiteral("(the folder)") : event.name)
                     .arg(event.mask, 0, 16);
    }
    return shown;
}

// What happens to the first client's lock file before the second starts,
// in this order: applied one after the other to one first client, the file
// it locked is moved aside, then deleted where it was moved to.
struct LockFileFate
{
    const char *name;
    // Applied to the lock file's path in the folder.
    std::function<bool(const QString &lockFile)> apply;
};

const LockFileFate kLockFileFates[] = {
    {"as it is", [](const QString &) { return true; }},
    {"moved aside", [](const QString &lockFile) { return QFile::rename(lockFile, lockFile + ".moved"); }},
    {"deleted",
     [](const QString &lockFile) { return QFile::remove(lockFile) || QFile::remove(lockFile + ".moved"); }},
};

} // namespace

// A second client started on a data folder a running client uses says so,
// naming the folder, and ends before it opens anything there but the folder
// and the lock file: never the database whose stored orders the first has
// loaded, also when the first one's lock file was deleted or moved aside
// meanwhile (the folder itself is locked). Once the first has ended, a
// client starts there again.
TEST_F(ClientDataFolderTest, ASecondClientOnTheFolderEndsBeforeOpeningAnything)
{
    const std::unique_ptr<QProcess> first = start();
    ASSERT_TRUE(lineOf(*first, "running")) << first->readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(dir.filePath("client.sqlite")));

    const QString lockFile = dir.filePath(QLatin1String(ClientStartup::dataLockFileName));
    for (const LockFileFate &fate : kLockFileFates) {
        SCOPED_TRACE(fate.name);
        ASSERT_TRUE(fate.apply(lockFile));
        FolderEvents events(dir.path(), IN_ALL_EVENTS);
        ASSERT_TRUE(events.isValid());
        const std::unique_ptr<QProcess> second = start();
        QByteArray output;
        // Its lines as they come: a second client that started would run on.
        while (second->waitForReadyRead(120000) || second->bytesAvailable() > 0) {
            output += second->readAll();
            if (output.contains("\nrunning\n"))
                second->closeWriteChannel();
        }
        second->waitForFinished(120000);
        ASSERT_EQ(second->state(), QProcess::NotRunning);
        output += second->readAll();
        const QStringList touched = besideTheLock(events.take());
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), kStoppedCode);
        EXPECT_TRUE(output.contains(QStringLiteral("box 启动错误|数据文件夹%1正由另一个已启动的客户端使用")
                                        .arg(dir.path())
                                        .toUtf8()))
            << output.constData();
        EXPECT_EQ(touched.join(QStringLiteral("; ")).toStdString(), "");
    }

    first->closeWriteChannel();
    ASSERT_TRUE(first->waitForFinished(120000));
    EXPECT_EQ(first->exitCode(), 0);
    const std::unique_ptr<QProcess> again = start();
    EXPECT_TRUE(lineOf(*again, "running")) << again->readAllStandardError().toStdString();
    again->closeWriteChannel();
    ASSERT_TRUE(again->waitForFinished(120000));
    EXPECT_EQ(again->exitCode(), 0);
}

// In one process too, each claim of the folder is a start of its own; a
// lock that cannot be taken stops the start as well, naming the folder,
// the lock file and why.
TEST_F(ClientDataFolderTest, EachClaimOfTheFolderIsAStartOfItsOwn)
{
    QStringList boxes;
    const auto claim = [&](FileLock *lock) {
        ClientStartup startup;
        startup.dataDir = dir.path();
        startup.showMessage = [&boxes](QMessageBox::Icon icon, const QString &title, const QString &text) {
            boxes << QString("%1|%2|%3").arg(int(icon)).arg(title, text);
        };
        return startup.claimDataFolder(lock);
    };
    const QString lockFile = dir.filePath(QLatin1String(ClientStartup::dataLockFileName));
    for (const LockFileFate &fate : kLockFileFates) {
        SCOPED_TRACE(fate.name);
        boxes.clear();
        FileLock first;
        FileLock second;
        EXPECT_TRUE(claim(&first));
        ASSERT_TRUE(fate.apply(lockFile));
        EXPECT_FALSE(claim(&second));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().startsWith(QString("%1|启动错误|数据文件夹%2正由另一个已启动的客户端使用")
                                                 .arg(int(QMessageBox::Critical))
                                                 .arg(dir.path())))
            << boxes.first().toStdString();
    }
    boxes.clear();
    // The first one let go: the folder is free again.
    {
        FileLock again;
        EXPECT_TRUE(claim(&again));
        EXPECT_TRUE(boxes.isEmpty());
    }
    ASSERT_TRUE(QFile::remove(lockFile));
    ASSERT_TRUE(QDir().mkpath(lockFile));
    FileLock third;
    EXPECT_FALSE(claim(&third));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QString("无法锁定数据文件夹%1（锁文件%2：").arg(dir.path(), lockFile)))
        << boxes.first().toStdString();
}
