#include "ClientStartup.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "manager/market/MarketManager.h"
#include "util/DataDirectory.h"
#include "util/ExitOrder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QFile>

#include <gtest/gtest.h>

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
    startup.runUpgradeGate = [](const QString &, int) { return UpgradeGate::Outcome::Continue; };
    startup.managers = ClientStartup::productionManagers();
    startup.sleepWithoutEvents = [](int) {};
    startup.chooseMarketServers = [](const QString &) {};
    startup.chosenServerName = [] { return QString("行情站点1"); };
    startup.chosenServerIP = [] { return QString("127.0.0.1"); };
    startup.chosenServerPort = [] { return 1; };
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
