#include "PriceCondEngineFixture.h"

#include "db/UnreadableTable.h"
#include "support/UserTextCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUuid>

#include <optional>

namespace {

const QString unreadText = QStringLiteral(
    "价格条件单未能从本地数据库读出：已保存的价格条件单暂未加载，不会触发；程序将定时重新读取，读出后即加载，"
    "无需重新启动程序；读出前不能新增、修改或删除价格条件单");
const QString loadedText = QStringLiteral("秒未能读取）：已保存的价格条件单现已加载，照常触发");

QString refusedText(const char *what)
{
    return QStringLiteral("已保存的价格条件单尚未从本地数据库读出，暂不能%1：读出后再试").arg(QString::fromUtf8(what));
}

} // namespace

// A start of the price engine that cannot read its table, as the trader and
// the automatic stops meet it.
class PriceCondUnreadStartTest : public PriceCondEngineTest
{
protected:
    // A started engine that reports what the list learns of its stored
    // orders and the deletions it refuses.
    void startWatchedEngine()
    {
        startEngine();
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStoredOrdersUnread, engine.get(),
                         [this](bool unread, QString why) {
                             std::lock_guard<std::mutex> lock(signalMutex);
                             unreadReports.push_back(unread);
                             if (unread)
                                 notLoaded = why;
                         },
                         Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalDeletePriceCondOrderRefused, engine.get(),
                         [this](int, QString why) {
                             std::lock_guard<std::mutex> lock(signalMutex);
                             deletionsRefused.push_back(why);
                         },
                         Qt::DirectConnection);
        engine->startPriceCondOrderThread();
    }

    std::vector<bool> reports()
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        return unreadReports;
    }

    // An automatic stop of account "1"'s rb2405 long lots: sells them once
    // the last price is at or below base.
    static LocalPriceCondOrderModel automaticStop(double base, int lots)
    {
        LocalPriceCondOrderModel stop = baseOrder();
        stop.isStopLossProfit = 1;
        stop.basePriceCond = base;
        stop.orderCount = lots;
        return stop;
    }

    QString automaticRows()
    {
        return sqlite("select id, ORDERCOUNT, BASEPRICECOND from LocalPriceCond where isStopLossProfit = 1 "
                      "and ISVALID = 1 order by id");
    }

    std::vector<bool> unreadReports;
    // What the list shows beside "未加载".
    QString notLoaded;
    std::vector<QString> deletionsRefused;
};

// The order table is held by another program for 7 s, past the 5 s the
// database waits: the start arms nothing and tells the trader, the list
// learns that the stored orders are not loaded, and nothing is written over
// or beside them: the trader's add, change and deletion are refused with
// words, and the rebuild of an automatic stop for a position grown to two
// lots waits. Once the lock ends the engine reads the table, arms the
// stored stops, rewrites the automatic one for two lots in place (no second
// stop beside it) and says so; a quote through each stop then sends each
// once.
TEST_F(PriceCondUnreadStartTest, AStopIsArmedOnceASevenSecondLockEnds)
{
    startWatchedEngine();
    drain();
    LocalPriceCondOrderModel manual = baseOrder();
    manual.isStopLossProfit = 2;
    const int manualId = add(manual);
    const int automaticId = add(automaticStop(3300, 1));
    engine.reset();
    // A start that read its table says so as well.
    EXPECT_EQ(reports(), std::vector<bool>{false});
    unreadReports.clear();
    UserTextCapture user;

    QElapsedTimer held;
    held.start();
    std::optional<UnreadableTable> lock;
    lock.emplace(databasePath(), QStringLiteral("LocalPriceCond"), UnreadableTable::LockedByAnotherConnection);
    port.clear();
    startWatchedEngine();
    EXPECT_EQ(user.notices(unreadText, 1), 1);
    EXPECT_TRUE(waitFor([&] { return reports() == std::vector<bool>{true}; }));
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        EXPECT_EQ(notLoaded, QStringLiteral("已保存的价格条件单未能从本地数据库读出，暂未加载"));
    }
    push(quote(3250));
    EXPECT_TRUE(port.inserts().empty());

    emit engine->signalAddLocalPriceCondOrderModel(baseOrder());
    EXPECT_EQ(user.notices(refusedText("新增"), 1), 1);
    LocalPriceCondOrderModel changed = manual;
    changed.id = manualId;
    changed.orderCount = 5;
    engine->updateLocalPriceCondOrderModel(changed);
    EXPECT_EQ(user.notices(refusedText("修改"), 1), 1);
    emit engine->signalDeleteLocalPriceCondOrderModel(manualId);
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(signalMutex);
        return deletionsRefused == std::vector<QString>{refusedText("删除")};
    }));
    engine->replaceAutoStopOrders(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Sell,
                                  {automaticStop(3300, 2)});
    EXPECT_EQ(user.shown(QStringLiteral("已保存的价格条件单尚未从本地数据库读出：自动止盈止损条件单的调整暂缓"), 1), 1);

    EXPECT_TRUE(waitFor([&] { return held.elapsed() >= 7000; }, 10000));
    lock.reset();
    EXPECT_EQ(user.notices(loadedText, 1), 1);
    EXPECT_TRUE(waitFor([&] { return reports() == std::vector<bool>{true, false}; }));
    drain();
    EXPECT_EQ(automaticRows(), QStringLiteral("%1|2|3300.0").arg(automaticId));
    EXPECT_EQ(sqlite("select id, ORDERCOUNT, ISVALID from LocalPriceCond where isStopLossProfit <> 1"),
              QStringLiteral("%1|1|1").arg(manualId));

    push(quote(3350));
    ASSERT_EQ(port.inserts().size(), 1u);
    EXPECT_EQ(port.inserts()[0].volume, 1);
    push(quote(3250));
    ASSERT_EQ(port.inserts().size(), 2u);
    EXPECT_EQ(port.inserts()[1].volume, 2);
    EXPECT_EQ(user.notices(unreadText), 1);
}

// The automatic stops' changes made while the table cannot be read (it is
// missing) run once it reads, in the order they came: a rebuild for two
// lots, a trim to one, and the stops of a new fill, added then.
TEST_F(PriceCondUnreadStartTest, AutomaticStopChangesWaitForTheReadAndRunInTheirOrder)
{
    startWatchedEngine();
    drain();
    const int automaticId = add(automaticStop(3300, 1));
    engine.reset();
    const size_t addedBefore = snapshot(added).size();
    UserTextCapture user;
    {
        UnreadableTable missing(databasePath(), QStringLiteral("LocalPriceCond"), UnreadableTable::Renamed);
        startWatchedEngine();
        EXPECT_EQ(user.notices(unreadText, 1), 1);
        engine->replaceAutoStopOrders(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Sell,
                                      {automaticStop(3310, 2)});
        engine->deleteLocalPriceCondOrderModelbyIns(QStringLiteral("1"), QStringLiteral("rb2405"), 1,
                                                    LOCTradeHedgeType_Speculation, LOCTradeDirectionType_Sell);
        LocalPriceCondOrderModel fillStop = automaticStop(3200, 1);
        fillStop.stopLossProfitOrderId = QUuid::createUuid();
        emit engine->signalAddLocalPriceCondOrderModel(fillStop);
        drain();
        EXPECT_EQ(snapshot(added).size(), addedBefore);
    }
    EXPECT_EQ(user.notices(loadedText, 1), 1);
    EXPECT_TRUE(waitFor([&] { return snapshot(added).size() == addedBefore + 1; }));
    drain();
    EXPECT_EQ(automaticRows(),
              QStringLiteral("%1|1|3310.0\n%2|1|3200.0").arg(automaticId).arg(snapshot(added).back()));
}

// The database is held at the start, so neither the notes nor the orders
// are read; by the time a later try reads the database, the notes file can
// no longer be read (a folder stands at its path). A note there may hold any
// stored order: nothing is loaded, the trader is told so, the automatic
// stop's change put off meanwhile is dropped with words rather than written
// beside the stop it never read, and a quote through the stored stop sends
// nothing.
TEST_F(PriceCondUnreadStartTest, NotesUnreadableWhenALaterTryReadsLoadNothing)
{
    startWatchedEngine();
    drain();
    const int automaticId = add(automaticStop(3300, 1));
    engine.reset();
    UserTextCapture user;
    std::optional<UnreadableTable> lock;
    lock.emplace(databasePath(), QStringLiteral("LocalPriceCond"), UnreadableTable::LockedByAnotherConnection);
    port.clear();
    startWatchedEngine();
    EXPECT_EQ(user.notices(unreadText, 1), 1);
    engine->replaceAutoStopOrders(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Sell,
                                  {automaticStop(3310, 2)});
    EXPECT_EQ(user.shown(QStringLiteral("已保存的价格条件单尚未从本地数据库读出：自动止盈止损条件单的调整暂缓"), 1), 1);
    ASSERT_TRUE(QDir().mkpath(notesPath()));
    lock.reset();

    EXPECT_EQ(user.notices(QStringLiteral("价格条件单的触发记录文件%1未能读取").arg(notesPath()), 1), 1);
    EXPECT_EQ(user.shown(QStringLiteral("已保存的价格条件单本次不再读取：暂缓的1项自动止盈止损调整不再执行"), 1), 1);
    drain();
    push(quote(3250));
    EXPECT_TRUE(port.inserts().empty());
    EXPECT_EQ(automaticRows(), QStringLiteral("%1|1|3300.0").arg(automaticId));
    EXPECT_EQ(user.notices(loadedText), 0);
    EXPECT_TRUE(QFileInfo(notesPath()).isDir());
}

// The notes file cannot be read at the start: none of the stored orders is
// loaded in the run. The trader's own new order is stored as usual, but an
// automatic stop's rebuild would stand beside the stored stop not loaded,
// and a later start would arm both: it is not made, and the log view says
// so once.
TEST_F(PriceCondUnreadStartTest, NotesUnreadableAtTheStartLeaveTheAutomaticStopsAlone)
{
    startWatchedEngine();
    drain();
    const int automaticId = add(automaticStop(3300, 1));
    engine.reset();
    UserTextCapture user;
    ASSERT_TRUE(QDir().mkpath(notesPath()));
    startWatchedEngine();
    EXPECT_EQ(user.notices(QStringLiteral("价格条件单的触发记录文件%1未能读取").arg(notesPath()), 1), 1);
    for (int lots : {2, 3})
        engine->replaceAutoStopOrders(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Sell,
                                      {automaticStop(3310, lots)});
    drain();
    EXPECT_EQ(user.shown(QStringLiteral("已保存的价格条件单本次未加载：自动止盈止损条件单的调整本次不再执行"), 1), 1);
    EXPECT_EQ(automaticRows(), QStringLiteral("%1|1|3300.0").arg(automaticId));
    EXPECT_GT(add(baseOrder()), automaticId);
}
