// A database that refuses to store a firing's in-flight mark: a closing
// order (a stop) goes out all the same, its mark kept and written once the
// database takes writes again; an opening order is held back, keeps
// working, and fires on a quote that meets its condition once the mark can
// be stored. The trader reads either once in the log view and a notice,
// and the database is not tried on every quote while it refuses.
#include "PriceCondEngineFixture.h"

#include "localCondOrder/manager/UnstoredExitCases.h"
#include "localCondOrder/manager/UnstoredFirings.h"
#include "support/PlantedPath.h"
#include "support/LogCapture.h"
#include "support/UserTextCapture.h"
#include "util/DataDirectory.h"
#include "util/LogManager.h"

#include <QDir>

#include <mutex>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Refuses every write of a row with a firing reference: the mark alone.
const char *const refuseMarks = "create trigger refuseFiringMark before update on LocalPriceCond "
                                "when new.firingRef <> 0 begin select raise(abort, 'disk full'); end;";
// The database's own line for each write it refused.
const QString databaseRefused = QStringLiteral("在更新过程中出现了错误");
// The engine's line for a row it keeps after a refusal, once.
const QString unstoredLine = QStringLiteral("因触发引起的修改ID为%1的价格条件单状态时出错");

// What the engine's notes file holds.
QByteArray notesBytes()
{
    return PriceCondEngineTest::fileBytes(PriceCondEngineTest::notesPath());
}

// The notes, without the line naming the database.
QByteArray notesText()
{
    const QByteArray text = notesBytes().trimmed();
    return text.startsWith("db:") ? text.mid(text.indexOf('\n') + 1) : QByteArray();
}

} // namespace

TEST_F(PriceCondEngineTest, AFiringWhoseMarkCannotBeStoredGoesByItsOffset)
{
    UserTextCapture user;
    storeRetry = {20, 100};
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    const struct
    {
        const char *name;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        bool sent;
        const char *told;
    } cases[] = {
        {"a stop closing a long", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true,
         "价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，平仓单照常报出以免止损落空；"
         "该状态在数据库可写时补写，若退出前仍未写入，下次启动时该单暂停等待处理，请核对账户委托"},
        {"an opening order", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false,
         "价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，开仓单暂不报出以免重复开仓，条件单继续正常"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalPriceCondOrderModel order = baseOrder();
        order.direction = c.direction;
        order.offset = c.offset;
        const int id = add(order);
        const QString told = QString::fromUtf8(c.told).arg(id);
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        sqlite(refuseMarks);
        port.clear();
        user.clear();

        push(quote(3300));
        EXPECT_EQ(user.shown(told, 1), 1);
        EXPECT_EQ(user.notices(told, 1), 1);
        EXPECT_EQ(sqlite(row), "0|0");
        ASSERT_EQ(port.inserts().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // Followed as any firing: the broker's word settles it, and its
            // settlement, kept in place of the refused mark, is stored.
            brokerTakes(port.inserts()[0]);
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == "1|0"; })) << qPrintable(sqlite(row));
            push(quote(3300));
            EXPECT_EQ(port.inserts().size(), 1u);
        } else {
            // Still working, the reason on its row; the next quote neither
            // tries the database before its pause nor tells again.
            const std::vector<int> fired = snapshot(triggered);
            EXPECT_EQ(std::count(fired.begin(), fired.end(), id), 0);
            push(quote(3300));
            EXPECT_TRUE(port.inserts().empty());
            LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：之后"));
            ASSERT_EQ(user.shown(QStringLiteral("测试：之后"), 1), 1);
            EXPECT_EQ(user.shown(told), 1);
            {
                std::lock_guard<std::mutex> lock(signalMutex);
                ASSERT_FALSE(states.empty());
                EXPECT_EQ(states.back().id, id);
                EXPECT_EQ(states.back().state, LocalCondOrderState_Normal);
                EXPECT_EQ(states.back().memo, told);
            }
            // Once the mark is stored again, it fires, marked first, and
            // the log view says how long it was held.
            sqlite("drop trigger refuseFiringMark");
            steadyMs += 7000;
            port.insertAnswer = FakeOrderPort::holdAnswer;
            push(quote(3300));
            ASSERT_EQ(port.inserts().size(), 1u);
            EXPECT_EQ(sqlite(row), QStringLiteral("1|%1").arg(port.inserts()[0].orderRef));
            EXPECT_EQ(user.shown(QStringLiteral("价格条件单ID:%1 合约：rb2405 此前因触发状态未能写入本地数据库暂缓报出7秒，"
                                                "现已报出")
                                     .arg(id),
                                 1),
                      1);
            port.answer(engine.get(), 0, 0);
            brokerTakes(port.inserts()[0]);
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == "1|0"; })) << qPrintable(sqlite(row));
        }
        sqlite("drop trigger if exists refuseFiringMark");
    }
}

// While the database refuses the mark of a held-back opening order, a
// stream of quotes that meet its condition tries the database at the pace
// of the retries (after 1, 2, 4, 8 and then every 15 s), not on every quote,
// says nothing more than its one line, and asks the account's checks (its
// duplicate guard) only when it tries; a quote that does not meet the
// condition never fires it.
TEST_F(PriceCondEngineTest, AHeldBackOrderTriesTheDatabaseAtItsPaceOnly)
{
    LogCapture log;
    UserTextCapture user;
    // A repeat within half a second is refused: quotes a third of a second
    // apart would each be the last one's repeat.
    risk.openRepeatInterval = 500;
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    LocalPriceCondOrderModel order = baseOrder();
    order.direction = LOCTradeDirectionType_Buy;
    order.offset = LOCTradeOffsetType_Open;
    const int id = add(order);
    sqlite(refuseMarks);
    const QString held = QStringLiteral("价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，开仓单暂不报出").arg(id);

    // Three quotes a second for a minute (the duplicate guard's clock going
    // with them); a second opening order, added at 20 s, fires in a pause
    // and is held back without a try of its own.
    int second = 0;
    for (int ms = 0; ms <= 60000; ms += 333) {
        steadyMs = ms;
        clockMs = 1000000 + ms;
        if (ms == 19980) {
            order.orderPrice = 3501;
            second = add(order);
        }
        push(quote(3300));
    }
    // Tries at 0, 1, 3, 7, 15, 30 and 45 s, and the quote at 60 s finds the
    // pause not yet passed.
    EXPECT_EQ(log.countAt(databaseRefused, LogCapture::Error), 7);
    EXPECT_EQ(log.count(held), 1);
    EXPECT_EQ(user.shown(held), 1);
    EXPECT_EQ(user.notices(held), 1);
    const QString secondHeld =
        QStringLiteral("价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，开仓单暂不报出").arg(second);
    EXPECT_EQ(user.shown(secondHeld), 1);
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        EXPECT_EQ(std::count_if(states.begin(), states.end(), [&](const StateReport &r) { return r.id == id; }), 1);
    }
    EXPECT_TRUE(port.inserts().empty());
    EXPECT_EQ(user.shown(QStringLiteral("重复下单")), 0);

    // The database takes writes again: a quote that misses the condition
    // fires nothing; the first that meets it after the pause fires it.
    sqlite("drop trigger refuseFiringMark");
    steadyMs = 75000;
    clockMs = 1075000;
    push(quote(3450));
    EXPECT_TRUE(port.inserts().empty());
    push(quote(3300));
    ASSERT_EQ(port.inserts().size(), 2u);
    EXPECT_EQ(log.countAt(databaseRefused, LogCapture::Error), 7);
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单ID:%1 合约：rb2405 此前因触发状态未能写入本地数据库暂缓报出75秒，现已报出")
                             .arg(id),
                         1),
              1);
}

// A stop that went out while the database refused every write, and that
// the broker took: what was refused is written once the database takes
// writes again, or, when it never did before the exit, the next start holds
// the stop for the trader (paused, a notice naming it) instead of arming
// it, so its close never goes out a second time. So does a start after one
// that could not read the order table or the notes file, which armed
// nothing, told the trader, and forgot no note.
TEST_F(PriceCondEngineTest, AStopSentWithoutItsMarkIsNeverArmedAgainByALaterStart)
{
    for (const UnstoredExitCase &c : unstoredExitCases()) {
        SCOPED_TRACE(c.name);
        const QString unread = c.toldAtUnreadStart(QStringLiteral("价格条件单"), notesPath());
        UserTextCapture user;
        LogCapture log;
        storeRetry = {20, 100};
        sqlite("delete from LocalPriceCond");
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        const int id = add(baseOrder());
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        sqlite(refuseAll);
        port.clear();
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        brokerTakes(port.inserts()[0]);
        EXPECT_EQ(sqlite(row), "0|0");
        // Tried again, and refused again, before the database takes writes.
        EXPECT_TRUE(waitFor([&] { return log.count(unstoredLine.arg(id)) == 1; }));
        if (c.writableBeforeExit) {
            sqlite("drop trigger refuseAll");
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == "1|0"; })) << qPrintable(sqlite(row));
        }
        engine.reset();
        sqlite("drop trigger if exists refuseAll");

        if (c.unreadStart()) {
            const QByteArray note = QByteArray::number(id) + ":s";
            ASSERT_EQ(notesText(), note);
            {
                UnreadAtStart unreadable(c, databasePath(), QStringLiteral("LocalPriceCond"), notesPath());
                port.clear();
                startEngine();
                engine->startPriceCondOrderThread();
                drain();
                EXPECT_EQ(user.notices(unread, 1), 1);
                EXPECT_EQ(user.shown(unread, 1), 1);
                push(quote(3300));
                EXPECT_TRUE(port.inserts().empty());
                engine.reset();
            }
            EXPECT_EQ(notesText(), note);
        }
        const QString heldText =
            QStringLiteral("价格条件单ID:%1 合约：rb2405 据触发记录，上次运行中已报出（是否确已报出无法确认），"
                           "但其状态未能写入本地数据库")
                .arg(id);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(testing::Message() << "start " << start << " after the exit");
            port.clear();
            startEngine();
            engine->startPriceCondOrderThread();
            drain();
            push(quote(3300));
            push(quote(3300));
            EXPECT_TRUE(port.inserts().empty());
            // Held once: the pause is stored, and the note with it is gone.
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == (c.writableBeforeExit ? "1|0" : "3|0"); }))
                << qPrintable(sqlite(row));
            engine.reset();
        }
        EXPECT_EQ(user.notices(heldText), c.writableBeforeExit ? 0 : 1);
        EXPECT_EQ(user.notices(unread), c.unreadStart() ? 1 : 0);
    }
}

// What a start does with a working order noted at an exit that stored
// nothing of it goes by what the note holds: a close that went out is held
// in words that say what the note says (it may be damaged: whether the
// request went out is not known), and so is an order noted by an older
// version (a plain id, its file naming no database, set aside and told);
// an opening order held back for its mark is paused with words that say
// it never went out. Either waits for the trader, and the notes file goes
// once the pause is stored.
TEST_F(PriceCondEngineTest, AStartPausesANotedOrderInTheWordsOfItsNote)
{
    const QString sent = QStringLiteral("据触发记录，上次运行中已报出（是否确已报出无法确认），但其状态未能写入本地数据库："
                                        "为免重复报单已暂停，请核对账户委托后再决定是否启动");
    const QString sentMemo = QStringLiteral("据触发记录上次已报出，状态未能写入数据库，已暂停：请核对账户委托");
    const struct
    {
        const char *name;
        LOCTradeOffsetType offset;
        // The notes file the exit leaves (empty: the engine's own).
        const char *olderNotes;
        QString told;
        QString memo;
    } cases[] = {
        {"a close sent without its mark", LOCTradeOffsetType_Close, "", sent, sentMemo},
        {"an opening order held back for its mark", LOCTradeOffsetType_Open, "",
         QStringLiteral("上次运行中条件已满足，但其状态未能写入本地数据库，未曾报出：已暂停，确认后请重新启动"),
         QStringLiteral("上次条件满足时状态未能写入数据库，未曾报出，已暂停：确认后请重新启动")},
        {"an order an older version noted", LOCTradeOffsetType_Open, "%1\n", sent, sentMemo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserTextCapture user;
        sqlite("delete from LocalPriceCond");
        port.clear();
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        LocalPriceCondOrderModel order = baseOrder();
        order.direction = c.offset == LOCTradeOffsetType_Open ? LOCTradeDirectionType_Buy : LOCTradeDirectionType_Sell;
        order.offset = c.offset;
        const int id = add(order);
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        if (*c.olderNotes == '\0') {
            sqlite(refuseAll);
            push(quote(3300));
            ASSERT_EQ(port.inserts().size(), c.offset == LOCTradeOffsetType_Open ? 0u : 1u);
        }
        engine.reset();
        sqlite("drop trigger if exists refuseAll");
        if (*c.olderNotes != '\0') {
            QFile file(notesPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QString::fromLatin1(c.olderNotes).arg(id).toLatin1());
        }
        ASSERT_EQ(sqlite(row), "0|0");
        port.clear();
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            states.clear();
        }

        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        push(quote(3300));
        EXPECT_TRUE(port.inserts().empty());
        EXPECT_TRUE(waitFor([&] { return sqlite(row) == "3|0"; })) << qPrintable(sqlite(row));
        const QString told = QStringLiteral("价格条件单ID:%1 合约：rb2405 %2").arg(id).arg(c.told);
        EXPECT_EQ(user.notices(told, 1), 1);
        EXPECT_EQ(user.shown(told, 1), 1);
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states.back().id, id);
            EXPECT_EQ(states.back().state, LocalCondOrderState_Paused);
            EXPECT_EQ(states.back().memo, c.memo);
        }
        const QStringList aside = QDir(DataDirectory::path()).entryList({QStringLiteral("LocalPriceCond.unstored.*")});
        EXPECT_EQ(aside.size(), *c.olderNotes == '\0' ? 0 : 1);
        EXPECT_EQ(user.notices(QStringLiteral("价格条件单的触发记录文件%1未写明属于哪个本地数据库").arg(notesPath())),
                  *c.olderNotes == '\0' ? 0 : 1);
        for (const QString &name : aside)
            QFile::remove(QDir(DataDirectory::path()).filePath(name));
        engine.reset();
        // Stored paused: no note is left, nor a file of none.
        EXPECT_FALSE(QFileInfo::exists(notesPath()));
    }
}

// A note that cannot be written beside the database is told to the trader
// whatever it holds, with what a start after an exit that stored nothing
// then does: the file gone and a folder in its place; or the file the
// start could not read, readable since (a read error that passed), which
// that run writes nothing to, so its bytes keep the last run's notes for a
// later start that reads them. The exit says no more than that.
TEST_F(PriceCondEngineTest, ANoteThatCannotBeWrittenIsToldForEveryKind)
{
    const struct
    {
        const char *name;
        bool unreadAtStart;
        const char *unnoted;
    } cases[] = {
        {"a folder in its place after the start", false,
         "的状态未能写入本地数据库，也未能记入触发记录文件：若退出前仍未写入，下次启动时该单照常工作"},
        {"a file the start could not read, readable since", true,
         "的状态未能写入本地数据库，也未能记入触发记录文件（该文件本次启动时未能读取，不予改写）："
         "若退出前仍未写入，此后能读取该文件的启动时该单照常工作"},
    };
    storeRetry = {20, 100};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sqlite("delete from LocalPriceCond");
        port.clear();
        QByteArray lastRun;
        if (c.unreadAtStart) {
            QFile file(notesPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("77:s\n" + QByteArray(UnstoredFirings::fileSize - 5, ' '));
            file.close();
            UnreadableNotes unreadable(notesPath());
            lastRun = unreadable.bytes();
            startEngine();
            engine->startPriceCondOrderThread();
            drain();
        } else {
            startEngine();
            engine->startPriceCondOrderThread();
            drain();
            ASSERT_TRUE(QFile::remove(notesPath()));
            ASSERT_TRUE(QDir().mkpath(notesPath()));
        }
        UserTextCapture user;
        LocalPriceCondOrderModel opening = baseOrder();
        opening.direction = LOCTradeDirectionType_Buy;
        opening.offset = LOCTradeOffsetType_Open;
        const int held = add(opening);
        // A stop pair whose stop-loss the broker takes.
        LocalPriceCondOrderModel stopLoss = baseOrder();
        stopLoss.isStopLossProfit = 2;
        stopLoss.stopLossProfitOrderId = QUuid::createUuid();
        LocalPriceCondOrderModel takeProfit = stopLoss;
        takeProfit.compareCond = 0;
        takeProfit.basePriceCond = 3600;
        const int sl = add(stopLoss);
        const int tp = add(takeProfit);
        sqlite(refuseAll);
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        brokerTakes(port.inserts()[0]);

        const QString unnoted = QString::fromUtf8(c.unnoted);
        EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 %2").arg(held).arg(unnoted), 1), 1);
        EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 %2（关联的条件单ID:%3已被柜台接受），请届时删除该单")
                                   .arg(tp)
                                   .arg(unnoted)
                                   .arg(sl),
                               1),
                  1);
        EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，平仓单照常报出以免止损落空；"
                                              "该状态在数据库可写时补写，若退出前仍未写入，重启后该单可能再次触发，请核对账户委托")
                                   .arg(sl),
                               1),
                  1);
        // The exit, still refused, names the orders whose state is lost,
        // and no start that would hold or delete them.
        LogCapture log;
        engine.reset();
        EXPECT_EQ(log.count(QStringLiteral("价格条件单退出时仍未能写入本地数据库的状态：ID ")), 1);
        EXPECT_EQ(log.count(QStringLiteral("（下次启动时")), 0);
        sqlite("drop trigger refuseAll");
        if (c.unreadAtStart) {
            EXPECT_EQ(notesBytes(), lastRun);
        }
        QDir(notesPath()).removeRecursively();
        QFile::remove(notesPath());
    }
}

// A notes file that holds more than notes, or cannot be read, is told to
// the trader at the start: an order noted in the damaged part may not be
// held; with none of the notes read, no stored order is loaded. Whatever
// stands in the file's place that is not a regular file (a link, to a file
// or to nothing, a FIFO, a folder) cannot be read, the start never waits
// on it, and nothing is written through it.
TEST_F(PriceCondEngineTest, ANotesFileThatCannotBeReadIsTold)
{
    const QString damaged =
        QStringLiteral("价格条件单的触发记录文件%1内容有误，只取其中可读的记录：上次运行中状态未能写入本地数据库的价格条件单"
                       "可能未被暂停而再次触发，请核对账户委托")
            .arg(notesPath());
    const QString unread =
        QStringLiteral("价格条件单的触发记录文件%1未能读取，其中可能记有上次运行中已触发而状态未能写入本地数据库的价格条件单："
                       "已保存的价格条件单本次均未加载，不会触发；该文件未作改动，请检查该文件后重新启动程序")
            .arg(notesPath());
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    const int id = add(baseOrder());
    engine.reset();
    const QByteArray database = "db:" + sqlite("select identity from DatabaseIdentity").toLatin1() + '\n';
    const QString outside = QDir(DataDirectory::path()).filePath(QStringLiteral("outside"));
    std::vector<std::optional<PlantedPath>> cases{std::nullopt};
    for (const PlantedPath &planted : PlantedPath::all())
        cases.emplace_back(planted);
    for (const std::optional<PlantedPath> &planted : cases) {
        SCOPED_TRACE(planted ? planted->name : "damaged");
        const QByteArray lastRun = database + "12:s\n\x01\x02 garbage\n";
        if (planted) {
            ASSERT_TRUE(planted->plant(notesPath(), outside, lastRun));
        } else {
            QFile file(notesPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(lastRun);
        }
        UserTextCapture user;
        port.clear();
        startEngine();
        // What the list shows of the orders not loaded: the notes, not the
        // database, could not be read.
        std::mutex whyMutex;
        QString notLoaded;
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStoredOrdersUnread, engine.get(),
                         [&](bool unread, QString why) {
                             std::lock_guard<std::mutex> lock(whyMutex);
                             if (unread)
                                 notLoaded = why;
                         },
                         Qt::DirectConnection);
        engine->startPriceCondOrderThread();
        drain();
        EXPECT_EQ(user.notices(planted ? unread : damaged, 1), 1);
        {
            std::lock_guard<std::mutex> lock(whyMutex);
            EXPECT_EQ(notLoaded, planted ? QStringLiteral("已保存的价格条件单本次未加载：触发记录文件%1未能读取，"
                                                          "请检查该文件后重新启动程序")
                                               .arg(notesPath())
                                         : QString());
        }
        // Loaded and armed only when the notes were read.
        push(quote(3300));
        EXPECT_EQ(port.inserts().size(), planted ? 0u : 1u);
        engine.reset();
        if (planted) {
            EXPECT_TRUE(planted->untouched(notesPath(), outside, lastRun));
        }
        PlantedPath::remove(notesPath());
        QFile::remove(outside);
        sqlite(QStringLiteral("update LocalPriceCond set CONDORDERSTATE = 0, firingRef = 0 where id = %1").arg(id));
    }
}
