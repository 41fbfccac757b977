// What a start does with the orders the last run noted beside the database
// (UnstoredFirings): a hold holds the whole stop pair, and a note acts only
// on the database it was written for and only where the order still
// matches it.
#include "PriceCondEngineFixture.h"

#include "support/LogCapture.h"
#include "support/UserTextCapture.h"
#include "util/DataDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

class PriceCondNotedStartTest : public PriceCondEngineTest
{
public:
    // A start of a fresh engine that loads the stored orders.
    void restart()
    {
        engine.reset();
        port.clear();
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
    }

    // The notes file of this database holding text.
    void writeNotes(const QByteArray &text)
    {
        const QString database = sqlite("select identity from DatabaseIdentity");
        ASSERT_FALSE(database.isEmpty());
        writeNotesNaming(database.toLatin1(), text);
    }

    static void writeNotesNaming(const QByteArray &database, const QByteArray &text)
    {
        QFile file(notesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((database.isEmpty() ? QByteArray() : "db:" + database + '\n') + text);
    }

    // The memo the order's row shows last.
    QString memoOf(int id)
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        for (auto it = states.rbegin(); it != states.rend(); ++it) {
            if (it->id == id)
                return it->memo;
        }
        return QString();
    }

    // Notes files set aside beside the database.
    QStringList setAside() const
    {
        return QDir(DataDirectory::path()).entryList({QStringLiteral("LocalPriceCond.unstored.*")});
    }

    UserTextCapture user;
};

// A stop-loss whose close went out without its mark (the database refusing
// every write), the program gone before the broker answered: the next start
// holds the stop-loss by its note, and its take-profit with it, paused in
// words naming the partner, so a quote through the take-profit sends no
// second close. With the mark stored, the take-profit stays frozen until
// the account's orders settle the stop-loss, and goes once the broker is
// seen to have taken it (the log view naming both).
TEST_F(PriceCondNotedStartTest, AHalfHeldAtAStartHoldsItsOtherHalf)
{
    for (const bool markStored : {false, true}) {
        SCOPED_TRACE(markStored ? "the stop-loss's mark stored" : "the database refusing every write");
        sqlite("delete from LocalPriceCond");
        storeRetry = {20, 100};
        restart();
        const auto [sl, tp] = addPair();
        if (!markStored)
            sqlite(refuseAll);
        port.insertAnswer = FakeOrderPort::holdAnswer;
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        const FakeOrderPort::Request request = port.inserts().front();
        // Frozen while its partner is on its way.
        push(quote(3700));
        EXPECT_EQ(port.inserts().size(), 1u);
        engine.reset();
        sqlite("drop trigger if exists refuseAll");
        EXPECT_EQ(rows(sl, tp), markStored ? QStringLiteral("%1|1|1|%3\n%2|0|1|0").arg(sl).arg(tp).arg(request.orderRef)
                                           : QStringLiteral("%1|0|1|0\n%2|0|1|0").arg(sl).arg(tp));

        restart();
        push(quote(3700));
        push(quote(3300));
        EXPECT_TRUE(port.inserts().empty()) << "a second close went out";
        if (!markStored) {
            EXPECT_TRUE(waitFor([&] { return rows(sl, tp) == QStringLiteral("%1|3|1|0\n%2|3|1|0").arg(sl).arg(tp); }))
                << qPrintable(rows(sl, tp));
            const QString told = QStringLiteral("价格条件单ID:%1 合约：rb2405 同一止损止盈对中关联的条件单ID:%2本次启动时已暂停待核对，"
                                                "该单一并暂停以免重复平仓：请核对账户委托后再决定是否启动")
                                     .arg(tp)
                                     .arg(sl);
            EXPECT_EQ(user.notices(told, 1), 1);
            EXPECT_EQ(memoOf(tp), QStringLiteral("关联的条件单ID:%1暂停待核对，一并暂停：请核对账户委托").arg(sl));
        } else {
            emit tradeEngine.signalLOCTraderOrderInit("1", {brokerOrder(request)});
            drain();
            EXPECT_TRUE(waitFor([&] { return rows(sl, tp) == QStringLiteral("%1|1|1|0\n%2|0|0|0").arg(sl).arg(tp); }))
                << qPrintable(rows(sl, tp));
            EXPECT_EQ(user.shown(deletedForItsPartner(tp, sl), 1), 1);
            push(quote(3700));
            EXPECT_TRUE(port.inserts().empty());
        }
        engine.reset();
    }
}

// A note that the order is the other half of a pair whose partner the
// broker took deletes it only where the database shows that partner, the
// other half of the order's own pair, taken (a note of a restored database
// or a damaged digit names some other order); otherwise the half is held
// for the trader with words saying why, its partner with it, and nothing
// fires.
TEST_F(PriceCondNotedStartTest, ANoteDeletesOnlyWhereTheOrderStillMatchesIt)
{
    const struct
    {
        const char *name;
        // Makes the database as the case has it; the note names *partner.
        std::function<void(PriceCondNotedStartTest &, int sl, int tp, int *partner)> arrange;
        // Why the take-profit is held; empty when it is deleted.
        const char *doubt;
        // The stop-loss's state after the start: held with its take-profit
        // when it was working.
        const char *stopLossAfter;
        // The notes file names no database (an older version's).
        bool namesNone = false;
    } cases[] = {
        {"the partner taken",
         [](PriceCondNotedStartTest &t, int sl, int, int *partner) {
             t.sqlite(QStringLiteral("update LocalPriceCond set CONDORDERSTATE = 1 where id = %1").arg(sl));
             *partner = sl;
         },
         "", "1"},
        {"the partner taken, the notes naming no database",
         [](PriceCondNotedStartTest &t, int sl, int, int *partner) {
             t.sqlite(QStringLiteral("update LocalPriceCond set CONDORDERSTATE = 1 where id = %1").arg(sl));
             *partner = sl;
         },
         "该记录文件无法确认属于本数据库", "1", true},
        {"the partner still working", [](PriceCondNotedStartTest &, int sl, int, int *partner) { *partner = sl; },
         "本地数据库中条件单ID:%1未显示已被柜台接受", "3"},
        {"the partner on its way",
         [](PriceCondNotedStartTest &t, int sl, int, int *partner) {
             t.sqlite(QStringLiteral("update LocalPriceCond set CONDORDERSTATE = 1, firingRef = 77 where id = %1").arg(sl));
             *partner = sl;
         },
         "本地数据库中条件单ID:%1未显示已被柜台接受", "1"},
        {"a taken order of no pair",
         [](PriceCondNotedStartTest &t, int, int, int *partner) {
             *partner = t.add(baseOrder());
             t.sqlite(QStringLiteral("update LocalPriceCond set CONDORDERSTATE = 1 where id = %1").arg(*partner));
         },
         "本地数据库中条件单ID:%1不是该单所在止损止盈对的另一半", "3"},
        {"an order the database does not hold", [](PriceCondNotedStartTest &, int, int, int *partner) { *partner = 999; },
         "本地数据库中条件单ID:%1不是该单所在止损止盈对的另一半", "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sqlite("delete from LocalPriceCond");
        restart();
        const auto [sl, tp] = addPair();
        int partner = 0;
        c.arrange(*this, sl, tp, &partner);
        engine.reset();
        const QByteArray note = QStringLiteral("%1:d%2\n").arg(tp).arg(partner).toLatin1();
        if (c.namesNone)
            writeNotesNaming(QByteArray(), note);
        else
            writeNotes(note);
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            deleted.clear();
        }

        restart();
        push(quote(3700));
        push(quote(3300));
        const bool deletes = *c.doubt == '\0';
        const QString slRow = QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(sl);
        EXPECT_TRUE(waitFor([&] { return sqlite(slRow) == QLatin1String(c.stopLossAfter); })) << qPrintable(sqlite(slRow));
        if (deletes) {
            EXPECT_EQ(snapshot(deleted), std::vector<int>{tp});
            EXPECT_TRUE(waitFor([&] { return rows(sl, tp) == QStringLiteral("%1|1|1|0\n%2|0|0|0").arg(sl).arg(tp); }))
                << qPrintable(rows(sl, tp));
            EXPECT_EQ(user.shown(QStringLiteral("价格条件单ID:%1 合约：rb2405 上次运行中因关联的条件单ID:%2已被柜台接受而删除，"
                                                "但删除未能写入本地数据库：现已删除")
                                     .arg(tp)
                                     .arg(sl),
                                 1),
                      1);
        } else {
            EXPECT_TRUE(snapshot(deleted).empty());
            const QString held =
                QStringLiteral("价格条件单ID:%1 合约：rb2405 据触发记录，上次运行中因关联的条件单ID:%2已被柜台接受而删除，"
                               "但删除未能写入本地数据库；%3，不予删除：已暂停，请核对账户委托后再决定是否启动%4")
                    .arg(tp)
                    .arg(partner)
                    .arg(QString::fromUtf8(c.doubt).arg(partner),
                         c.namesNone ? QStringLiteral("（所据触发记录文件无法确认属于本数据库）") : QString());
            EXPECT_EQ(user.notices(held, 1), 1);
            EXPECT_EQ(memoOf(tp), QStringLiteral("关联的条件单ID:%1是否已成交无法确认，未删除，已暂停：请核对账户委托").arg(partner));
            const QString tpRow = QStringLiteral("select CONDORDERSTATE, ISVALID from LocalPriceCond where id = %1").arg(tp);
            EXPECT_TRUE(waitFor([&] { return sqlite(tpRow) == "3|1"; })) << qPrintable(sqlite(tpRow));
        }
        EXPECT_TRUE(port.inserts().empty());
        engine.reset();
        EXPECT_FALSE(QFileInfo::exists(notesPath()));
        EXPECT_EQ(setAside().size(), c.namesNone ? 1 : 0);
        for (const QString &name : setAside())
            QFile::remove(QDir(DataDirectory::path()).filePath(name));
        user.clear();
    }
}

// The notes file outlives its database (deleted, replaced), or lands beside
// another's (the file of another data folder), or the database loses its
// name (its row deleted or changed by hand, the table gone as in a copy an
// older version made): a note then cannot be proven this database's, yet it
// most likely is, and a stop it says went out may have traded. The file is
// set aside whole, the trader told where and why, and every working order
// it names is held, none deleted, even where a new database numbered its
// orders again: a false hold waits for the trader, a close armed again may
// close twice. A database that had no name gets one only after the hold.
TEST_F(PriceCondNotedStartTest, NotesNotProvenTheDatabasesOwnHoldTheOrdersTheyName)
{
    const QString held = QStringLiteral("其中记有的价格条件单仍在工作的一律暂停，不予删除，请核对账户委托后再决定是否启动");
    const struct
    {
        const char *name;
        // Makes the database and the notes file as the case has them.
        std::function<void(PriceCondNotedStartTest &, QByteArray *lastRun)> arrange;
        // What the trader is told of the file (the notes path, then where
        // it went).
        QString told;
        // The database has no name at the start: it gets one after it.
        bool unnamed;
    } cases[] = {
        {"a new database, its orders numbered again",
         [](PriceCondNotedStartTest &t, QByteArray *) {
             t.sqlite("delete from DatabaseIdentity");
             t.sqlite("delete from LocalPriceCond");
         },
         QStringLiteral("本地数据库的标识缺失或无法识别（被删除、改动，或为旧版本所建的副本），价格条件单的触发记录文件%1"
                        "无法确认属于本数据库，原文件已移至%2：") + held,
         true},
        {"the name's row changed by hand",
         [](PriceCondNotedStartTest &t, QByteArray *) {
             t.sqlite(QStringLiteral("update DatabaseIdentity set identity = '%1'")
                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
         },
         QStringLiteral("价格条件单的触发记录文件%1写明属于另一个本地数据库（本地数据库已被删除或替换、其标识被改动，"
                        "或该文件来自另一数据目录），无法确认属于本数据库，原文件已移至%2：") + held,
         false},
        {"the name's table gone, as in an older version's copy",
         [](PriceCondNotedStartTest &t, QByteArray *) { t.sqlite("drop table DatabaseIdentity"); },
         QStringLiteral("本地数据库的标识缺失或无法识别（被删除、改动，或为旧版本所建的副本），价格条件单的触发记录文件%1"
                        "无法确认属于本数据库，原文件已移至%2：") + held,
         true},
        {"an older version's notes, naming no database",
         [](PriceCondNotedStartTest &, QByteArray *lastRun) {
             *lastRun = lastRun->mid(lastRun->indexOf('\n') + 1);
             writeNotesNaming(QByteArray(), *lastRun);
         },
         QStringLiteral("价格条件单的触发记录文件%1未写明属于哪个本地数据库（旧版本所写，或该行已损坏），原文件已移至%2：") + held,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last run: the broker took the stop-loss while the database
        // refused every write, and the program exited.
        sqlite("delete from LocalPriceCond");
        storeRetry = {20, 100};
        restart();
        const auto [sl, tp] = addPair();
        sqlite(refuseAll);
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        brokerTakes(port.inserts().front());
        engine.reset();
        sqlite("drop trigger refuseAll");
        QByteArray lastRun = fileBytes(notesPath());
        ASSERT_TRUE(lastRun.contains(QStringLiteral("\n%1:s\n%2:d%1\n").arg(sl).arg(tp).toLatin1()))
            << lastRun.left(80).constData();
        const QString before = sqlite("select identity from DatabaseIdentity");
        c.arrange(*this, &lastRun);
        if (sqlite("select count(*) from LocalPriceCond") == "0") {
            // The new database numbers its orders from where the old one did.
            sqlite(QStringLiteral("update sqlite_sequence set seq = %1 where name = 'LocalPriceCond'").arg(sl - 1));
            startEngine();
            const auto [newSl, newTp] = addPair();
            ASSERT_EQ(newSl, sl);
            ASSERT_EQ(newTp, tp);
        }
        // What the rows were when the database got its name (where the
        // table is there to watch).
        const bool watched = c.unnamed && sqlite("select count(*) from sqlite_master where name = 'DatabaseIdentity'") == "1";
        if (watched) {
            sqlite(QStringLiteral("create table seenAtNaming(state); create trigger namedAfterHold after insert on "
                                  "DatabaseIdentity begin insert into seenAtNaming select CONDORDERSTATE "
                                  "from LocalPriceCond where id in (%1, %2); end;")
                       .arg(sl)
                       .arg(tp));
        }

        {
            std::lock_guard<std::mutex> lock(signalMutex);
            deleted.clear();
        }
        restart();
        const QStringList aside = setAside();
        ASSERT_EQ(aside.size(), 1);
        const QString asidePath = QDir(DataDirectory::path()).filePath(aside.first());
        EXPECT_EQ(fileBytes(asidePath), lastRun);
        EXPECT_EQ(user.notices(c.told.arg(notesPath(), asidePath), 1), 1);
        push(quote(3700));
        EXPECT_TRUE(port.inserts().empty());
        EXPECT_TRUE(snapshot(deleted).empty());
        EXPECT_TRUE(waitFor([&] { return rows(sl, tp) == QStringLiteral("%1|3|1|0\n%2|3|1|0").arg(sl).arg(tp); }))
            << qPrintable(rows(sl, tp));
        EXPECT_GE(user.notices(QStringLiteral("（所据触发记录文件无法确认属于本数据库）")), 1);
        // Named once the hold was stored; the next run's notes name it.
        const QString name = QStringLiteral("select identity from DatabaseIdentity");
        EXPECT_TRUE(waitFor([&] { return !sqlite(name).isEmpty(); })) << qPrintable(sqlite(name));
        if (c.unnamed)
            EXPECT_NE(sqlite(name), before);
        if (watched) {
            EXPECT_EQ(sqlite("select state from seenAtNaming"), "3\n3");
            sqlite("drop trigger namedAfterHold");
            sqlite("drop table seenAtNaming");
        }
        engine.reset();
        QFile::remove(asidePath);
        user.clear();
    }
}
