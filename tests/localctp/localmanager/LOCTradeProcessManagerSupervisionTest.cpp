#include "localctp/localunit/TradeEngineFixture.h"

#include "manager/market/MarketManager.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

namespace {

using Unit = LOCTradeProcessUnit;

const QString kMorningEntered = QString::fromUtf8("进入早盘的资管服务器中断期间");
const QString kNightEntered = QString::fromUtf8("进入夜盘的资管服务器中断期间");
const QString kResumed = QString::fromUtf8("从资管服务器中断期间复原");

// Drives the unit check by an injected wall clock; the market server's clock
// runs with it at the offset of the last status.
class LOCTradeProcessManagerSupervisionTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        MarketManager::instance()->outerMarketEnabled = false;
        manager->wallClock = [this] { return now; };
    }

    void TearDown() override
    {
        MarketManager::instance()->outerMarketEnabled = true;
        TradeEngineFixture::TearDown();
    }

    // A status from the server at that clock time, received now.
    void serverStatus(const QTime &serverTime, int period)
    {
        QuoteServerStatusModel status;
        status.year = 2026;
        status.month = 12;
        status.day = 14;
        status.hour = qint8(serverTime.hour());
        status.minute = qint8(serverTime.minute());
        status.second = qint8(serverTime.second());
        status.period = period;
        manager->slotQuoteServerStatus(status);
    }

    // A check with the server's clock at that time, nothing trading.
    void checkAt(const QTime &serverTime)
    {
        now = QDateTime(QDate(2026, 12, 14), serverTime);
        serverStatus(serverTime, 0);
        manager->clearUnitTimerEvent();
    }

    // The unit loses its broker the way a dropped front leaves it.
    static void drop(const std::shared_ptr<Unit> &unit)
    {
        unit->disconnectCTPObject();
        unit->resetUnit(true);
        ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == Unit::UnitState_Disconnected; }));
    }

    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0));
};

TEST_F(LOCTradeProcessManagerSupervisionTest, WindowBoundaries)
{
    struct Case
    {
        QTime at;
        QString entered;
    };
    const Case cases[] = {
        {QTime(7, 59, 29), {}},          {QTime(7, 59, 30), kMorningEntered},
        {QTime(8, 30, 0), kMorningEntered}, {QTime(8, 30, 1), {}},
        {QTime(19, 59, 29), {}},         {QTime(19, 59, 30), kNightEntered},
        {QTime(20, 20, 0), kNightEntered}, {QTime(20, 20, 1), {}},
    };
    for (const Case &c : cases) {
        LogCapture log;
        checkAt(c.at);
        EXPECT_EQ(log.count(kMorningEntered), c.entered == kMorningEntered ? 1 : 0) << qPrintable(c.at.toString());
        EXPECT_EQ(log.count(kNightEntered), c.entered == kNightEntered ? 1 : 0) << qPrintable(c.at.toString());
        // Leaves the window again for the next case.
        checkAt(QTime(12, 0));
        EXPECT_EQ(log.count(kResumed), c.entered.isEmpty() ? 0 : 1) << qPrintable(c.at.toString());
    }
}

TEST_F(LOCTradeProcessManagerSupervisionTest, WindowJudgedOnTheServerClockNotTheLastStatus)
{
    // The period changed at 07:59:00 server time, with the local clock two
    // hours ahead; thirty seconds later the server is in the window.
    now = QDateTime(QDate(2026, 12, 14), QTime(9, 59, 0));
    serverStatus(QTime(7, 59, 0), 0);
    LogCapture log;
    manager->clearUnitTimerEvent();
    EXPECT_EQ(log.count(kMorningEntered), 0);
    now = now.addSecs(30);
    manager->clearUnitTimerEvent();
    EXPECT_EQ(log.count(kMorningEntered), 1);
}

TEST_F(LOCTradeProcessManagerSupervisionTest, NoStatusChangesNothing)
{
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    drop(unit);
    LogCapture log;
    manager->clearUnitTimerEvent();
    EXPECT_EQ(log.count(QString::fromUtf8("行情服务器未能正常连接，退出重连检测")), 1);
    EXPECT_EQ(manager->findUnit("1"), unit);
}

TEST_F(LOCTradeProcessManagerSupervisionTest, DroppedUnitReplacedDuringTradingDeletedOutside)
{
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    drop(unit);
    serverStatus(now.time(), 1);
    manager->clearUnitTimerEvent();
    std::shared_ptr<Unit> replacement = manager->findUnit("1");
    ASSERT_TRUE(replacement);
    EXPECT_NE(replacement, unit);
    EXPECT_TRUE(replacement->lifecycle().reconnecting());
    EXPECT_TRUE(waitFor([&] { return replacement->lifecycle().unitState() == Unit::UnitState_Running; }));

    drop(replacement);
    checkAt(QTime(12, 0));
    EXPECT_FALSE(manager->findUnit("1")) << "a dropped unit outside trading was kept";
}

TEST_F(LOCTradeProcessManagerSupervisionTest, OnlyRunningDomesticUnitsPauseOnceAndResume)
{
    auto domestic = loggedIn(demoAccount(1, 1));
    auto overseas = loggedIn(demoAccount(2, LOCCTPObjectType_KivOuter));
    auto idle = loggedIn(demoAccount(3, 1));
    ASSERT_TRUE(domestic && overseas && idle);
    drop(idle);
    // The unit not running goes with this check, before the window.
    checkAt(QTime(7, 59, 0));
    EXPECT_FALSE(manager->findUnit("3"));

    LogCapture log;
    checkAt(QTime(7, 59, 30));
    EXPECT_EQ(domestic->lifecycle().unitState(), Unit::UnitState_Disconnected);
    EXPECT_EQ(overseas->lifecycle().unitState(), Unit::UnitState_Running);
    EXPECT_EQ(log.count(QString::fromUtf8("开始中断账号880001的登录")), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("开始中断账号990001的登录")), 0);

    // Still in the window: nothing more is paused, the paused list stays.
    checkAt(QTime(8, 10, 0));
    EXPECT_EQ(log.count(kMorningEntered), 1);

    checkAt(QTime(8, 30, 1));
    EXPECT_EQ(log.count(kResumed), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("开始恢复账号:880001")), 1);
    std::shared_ptr<Unit> resumed = manager->findUnit("1");
    ASSERT_TRUE(resumed);
    EXPECT_NE(resumed, domestic);
    EXPECT_TRUE(waitFor([&] { return resumed->lifecycle().unitState() == Unit::UnitState_Running; }));
    EXPECT_EQ(manager->findUnit("2"), overseas);
}

TEST_F(LOCTradeProcessManagerSupervisionTest, FailedRestartIsRetriedAndReported)
{
    QSignalSpy failed(manager.get(), &LOCTradeProcessManager::signalLOCTraderRestartFailed);
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    drop(unit);
    serverStatus(now.time(), 1);
    LOCCTPObjectFactory::install(LOCCTPObjectType_Kiv, nullptr);
    LogCapture log;
    manager->clearUnitTimerEvent();
    EXPECT_EQ(log.count(QString::fromUtf8("重新启动账号880001时失败")), 1);
    EXPECT_FALSE(manager->findUnit("1"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), "1");

    // Fails again: told once only.
    manager->clearUnitTimerEvent();
    EXPECT_EQ(log.count(QString::fromUtf8("重新启动账号880001时失败")), 2);
    EXPECT_EQ(failed.size(), 1);

    installAdapter(LOCCTPObjectType_Kiv);
    manager->clearUnitTimerEvent();
    std::shared_ptr<Unit> restarted = manager->findUnit("1");
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->lifecycle().reconnecting());
    EXPECT_TRUE(waitFor([&] { return restarted->lifecycle().unitState() == Unit::UnitState_Running; }));
}

} // namespace
