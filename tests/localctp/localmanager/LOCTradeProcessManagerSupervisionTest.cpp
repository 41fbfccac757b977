#include "localctp/localunit/TradeEngineFixture.h"

#include "manager/market/MarketManager.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Unit = LOCTradeProcessUnit;

const QString kMorningEntered = QString::fromUtf8("进入早盘的资管服务器中断期间");
const QString kNightEntered = QString::fromUtf8("进入夜盘的资管服务器中断期间");
const QString kResumed = QString::fromUtf8("从资管服务器中断期间复原");

// What a strategy reads of an account at one moment: whether it has a unit,
// whether it is to come back, and so whether it has logged out.
struct Reading
{
    bool listed;
    bool comesBack;
    bool loggedOut;

    bool operator==(const Reading &other) const
    {
        return listed == other.listed && comesBack == other.comesBack && loggedOut == other.loggedOut;
    }
    bool operator!=(const Reading &other) const { return !(*this == other); }
};

void PrintTo(const Reading &r, std::ostream *out)
{
    *out << "{listed " << r.listed << ", comes back " << r.comesBack << ", logged out " << r.loggedOut << "}";
}

// Neither listed nor to come back: what a strategy lets go of.
const Reading kGone{false, false, true};
// Its unit is being made again, or it waits to be: not listed, to come back.
const Reading kComingBack{false, true, false};
// Listed with a unit that is not stopped for good.
const Reading kListed{true, false, false};

// Drives the unit check by an injected wall clock; the market server's clock
// runs with it at the offset of the last status.
class LOCTradeProcessManagerSupervisionTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped())
            return;
        // Logins a tenth of a second per query: the cases log in often.
        ASSERT_EQ(front.control("query-rate all 100").left(2), "OK");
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

    // A check during trading, at the server's clock now.
    void checkDuringTrading()
    {
        serverStatus(now.time(), 1);
        manager->clearUnitTimerEvent();
    }

    Reading read(const QString &tradeID) const
    {
        return {bool(manager->findUnit(tradeID)), manager->comesBack(tradeID), manager->loggedOut(tradeID)};
    }

    // The domestic adapters are made as the fixture makes them, and the
    // watched account is read as each is made: a unit's adapter is made
    // before the unit is listed. None is made while failMaking is set, and
    // that unit does not start.
    void watchMaking(const QString &tradeID)
    {
        LOCCTPObjectFactory::install(LOCCTPObjectType_Kiv,
                                     [this, tradeID](LOCTraderCallbackBase *callback) -> std::unique_ptr<LOCCTPObjectBase> {
                                         whileMade.push_back(read(tradeID));
                                         if (failMaking)
                                             return nullptr;
                                         return std::make_unique<TimedAdapter<LOCKivCTPObject>>(callback);
                                     });
    }

    // The watched account is read at every release of the unit list's lock
    // on this thread (where units are made again), each a moment another
    // thread may read it: what it read, once each while it stays.
    void watchReleases(const QString &tradeID)
    {
        atRelease.clear();
        const std::thread::id self = std::this_thread::get_id();
        manager->watchUnitsLock({{}, [this, tradeID, self] {
                                     // The reading releases the lock too.
                                     if (std::this_thread::get_id() != self || readingAtRelease)
                                         return;
                                     readingAtRelease = true;
                                     const Reading now = read(tradeID);
                                     readingAtRelease = false;
                                     if (atRelease.empty() || !(atRelease.back() == now))
                                         atRelease.push_back(now);
                                 }});
    }

    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0));
    std::vector<Reading> whileMade;
    bool failMaking = false;
    std::vector<Reading> atRelease;
    bool readingAtRelease = false;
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
    // Another account of the same broker (one account has one unit).
    auto idle = loggedIn(account(3, 1, "880002"));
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
    EXPECT_EQ(read("1"), (Reading{true, true, false}));

    // Still in the window: nothing more is paused, the paused list stays;
    // the stopped unit goes, and the account is still to come back.
    checkAt(QTime(8, 10, 0));
    EXPECT_EQ(log.count(kMorningEntered), 1);
    EXPECT_EQ(read("1"), kComingBack) << "a paused account read as logged out";

    watchMaking("1");
    checkAt(QTime(8, 30, 1));
    EXPECT_EQ(log.count(kResumed), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("开始恢复账号:880001")), 1);
    EXPECT_EQ(whileMade, std::vector<Reading>{kComingBack}) << "read as logged out while its unit was made";
    std::shared_ptr<Unit> resumed = manager->findUnit("1");
    ASSERT_TRUE(resumed);
    EXPECT_NE(resumed, domestic);
    EXPECT_TRUE(waitFor([&] { return resumed->lifecycle().unitState() == Unit::UnitState_Running; }));
    EXPECT_EQ(read("1"), kListed);
    EXPECT_EQ(manager->findUnit("2"), overseas);
}

TEST_F(LOCTradeProcessManagerSupervisionTest, FailedRestartIsRetriedAndReported)
{
    QSignalSpy failed(manager.get(), &LOCTradeProcessManager::signalLOCTraderRestartFailed);
    auto unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    drop(unit);
    watchMaking("1");
    failMaking = true;
    LogCapture log;
    checkDuringTrading();
    EXPECT_EQ(log.count(QString::fromUtf8("重新启动账号880001时失败")), 1);
    EXPECT_EQ(whileMade, std::vector<Reading>{kComingBack}) << "read as logged out while its unit was made";
    EXPECT_EQ(read("1"), kComingBack) << "a failed restart read as logged out";
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), "1");

    // Outside the trading hours it waits for the next check during trading.
    checkAt(QTime(12, 0));
    EXPECT_EQ(read("1"), kComingBack);

    // Fails again: told once only.
    checkDuringTrading();
    EXPECT_EQ(log.count(QString::fromUtf8("重新启动账号880001时失败")), 2);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(read("1"), kComingBack);

    failMaking = false;
    whileMade.clear();
    manager->clearUnitTimerEvent();
    EXPECT_EQ(whileMade, std::vector<Reading>{kComingBack}) << "read as logged out while its unit was made";
    std::shared_ptr<Unit> restarted = manager->findUnit("1");
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->lifecycle().reconnecting());
    EXPECT_TRUE(waitFor([&] { return restarted->lifecycle().unitState() == Unit::UnitState_Running; }));
    EXPECT_EQ(read("1"), kListed);
}

// An account whose link dropped is made again, by the trader's start or by
// the unit check: from before its old unit leaves the list until the new
// one is kept, or waits for a retry, a strategy reads it as coming back,
// never as logged out: at no release of the unit list's lock (the old unit
// leaves the list in the same step that marks the account). A start of the trader's that fails leaves it logged
// out (the start tells the trader); one of the unit check's waits for the
// next check.
TEST_F(LOCTradeProcessManagerSupervisionTest, AnAccountWhoseUnitIsMadeAgainNeverReadsAsLoggedOut)
{
    struct Case
    {
        const char *name;
        bool byTrader;
        bool fails;
        Reading after;
    };
    const Case cases[] = {
        {"the trader starts it again", true, false, kListed},
        {"the trader's start fails", true, true, kGone},
        {"the unit check makes it again", false, false, kListed},
        {"the unit check's start fails", false, true, kComingBack},
    };
    qint64 id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's account row logs the one demo account in: the row
        // before lets go of it.
        manager->stopAllUnits();
        const AccountModel account = demoAccount(++id, 1);
        const QString tradeID = QString::number(id);
        installAdapter(LOCCTPObjectType_Kiv);
        const std::shared_ptr<Unit> unit = loggedIn(account);
        ASSERT_TRUE(unit);
        drop(unit);
        ASSERT_EQ(read(tradeID), kListed) << "a dropped link read as a logout";

        whileMade.clear();
        failMaking = c.fails;
        watchMaking(tradeID);
        watchReleases(tradeID);
        if (c.byTrader)
            manager->startTrading({account}, {});
        else
            checkDuringTrading();
        manager->watchUnitsLock({});
        EXPECT_EQ(whileMade, std::vector<Reading>{kComingBack}) << "read as logged out while its unit was made";
        EXPECT_EQ(read(tradeID), c.after);
        ASSERT_GE(atRelease.size(), 2u);
        EXPECT_EQ(atRelease.front(), kListed);
        EXPECT_NE(std::find(atRelease.begin(), atRelease.end(), kComingBack), atRelease.end());
        for (size_t i = 0; i + 1 < atRelease.size(); ++i)
            EXPECT_NE(atRelease[i], kGone) << "read as logged out at release " << i << " of the unit list's lock";
        EXPECT_EQ(atRelease.back(), c.after);
        if (c.fails)
            continue;
        const std::shared_ptr<Unit> made = manager->findUnit(tradeID);
        ASSERT_TRUE(made);
        EXPECT_NE(made, unit);
        EXPECT_TRUE(made->lifecycle().reconnecting()) << "the login history was lost";
        EXPECT_TRUE(waitFor([&] { return made->lifecycle().unitState() == Unit::UnitState_Running; }));
    }
}

// An account waiting to come back (paused for the servers' maintenance, its
// restart failed, its link dropped during trading) that the trader stops or
// deletes, or whose program closes, reads as logged out at once, and nothing
// logs it in again: not the resume, the retry nor the unit check.
TEST_F(LOCTradeProcessManagerSupervisionTest, AnAccountLetGoWhileItWaitsToComeBackIsNeverLoggedInAgain)
{
    struct Wait
    {
        const char *name;
        std::function<void(const std::shared_ptr<Unit> &, const QString &)> enter;
        Reading waiting;
        std::function<void()> bringBack;
    };
    const Wait waits[] = {
        {"paused for the maintenance", [&](const std::shared_ptr<Unit> &, const QString &) { checkAt(QTime(7, 59, 30)); },
         Reading{true, true, false}, [&] { checkAt(QTime(8, 30, 1)); }},
        {"its restart failed",
         [&](const std::shared_ptr<Unit> &unit, const QString &tradeID) {
             drop(unit);
             watchMaking(tradeID);
             failMaking = true;
             checkDuringTrading();
             failMaking = false;
         },
         kComingBack, [&] { checkDuringTrading(); }},
        {"its link dropped", [&](const std::shared_ptr<Unit> &unit, const QString &) { drop(unit); }, kListed,
         [&] { checkDuringTrading(); }},
    };
    struct Door
    {
        const char *name;
        std::function<void(const AccountModel &)> pass;
    };
    const Door doors[] = {
        {"the trader stops it", [&](const AccountModel &account) { manager->stopTrading({account}, {}); }},
        {"it is deleted",
         [&](const AccountModel &account) { EXPECT_TRUE(manager->removeAccount(QString::number(account.id))); }},
        {"the program closes", [&](const AccountModel &) { EXPECT_TRUE(manager->stopAllUnits()); }},
    };
    qint64 id = 0;
    for (const Wait &wait : waits) {
        for (const Door &door : doors) {
            SCOPED_TRACE(std::string(wait.name) + ", " + door.name);
            const AccountModel account = demoAccount(++id, 1);
            const QString tradeID = QString::number(id);
            installAdapter(LOCCTPObjectType_Kiv);
            const std::shared_ptr<Unit> unit = loggedIn(account);
            ASSERT_TRUE(unit);
            wait.enter(unit, tradeID);
            ASSERT_EQ(read(tradeID), wait.waiting);

            door.pass(account);
            EXPECT_FALSE(manager->comesBack(tradeID));
            EXPECT_TRUE(manager->loggedOut(tradeID));
            watchMaking(tradeID);
            whileMade.clear();
            wait.bringBack();
            EXPECT_TRUE(whileMade.empty()) << "a unit was made for it again";
            EXPECT_TRUE(manager->loggedOut(tradeID));
            manager->stopAllUnits();
        }
    }
}

} // namespace
