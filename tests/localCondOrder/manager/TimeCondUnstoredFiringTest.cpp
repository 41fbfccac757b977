// The time engine's firings whose mark its database refuses: the closing
// order goes out all the same, the opening one waits (the trader told once)
// and fires at a check once the mark is stored, but only within a window
// after its due time; past it the order is paused for the trader. What went
// out is never armed again by a later start.
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "TimeCondEngineFixture.h"
#include "localCondOrder/manager/UnstoredExitCases.h"
#include "localCondOrder/manager/UnstoredFirings.h"
#include "support/WaitFor.h"

#include <QFile>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString refuseMarks = QStringLiteral("create trigger refuseFiringMark before update on LocalTimeCond "
                                           "when new.firingRef <> 0 begin select raise(abort, 'disk full'); end;");
const QString refuseAll = QStringLiteral("create trigger refuseAll before update on LocalTimeCond "
                                         "begin select raise(abort, 'disk full'); end;");

} // namespace

TEST_F(LocalTimeCondOrderManagerTest, AFiringWhoseMarkCannotBeStoredGoesByItsOffset)
{
    UserTextCapture user;
    sqlite(refuseMarks);
    add(order("rb2405", "09:05:00"));
    LocalTimeCondOrderModel close = order("rb2405", "09:05:00");
    close.direction = LOCTradeDirectionType_Sell;
    close.offset = LOCTradeOffsetType_Close;
    add(close);
    const QString heldBack = QStringLiteral("时间条件单ID:1 合约：rb2405 的触发状态未能写入本地数据库，"
                                            "开仓单暂不报出以免重复开仓，条件单继续等待");
    const QString sentAnyway = QStringLiteral("时间条件单ID:2 合约：rb2405 的触发状态未能写入本地数据库，"
                                              "平仓单照常报出以免止损落空；该状态在数据库可写时补写，"
                                              "若退出前仍未写入，下次启动时该单暂停等待处理，请核对账户委托");
    tick("2024-01-03T09:05:00");
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].offset, LOCTradeOffsetType_Close);
    EXPECT_EQ(user.shown(heldBack, 1), 1);
    EXPECT_EQ(user.notices(heldBack, 1), 1);
    EXPECT_EQ(user.shown(sentAnyway, 1), 1);
    EXPECT_EQ(user.notices(sentAnyway, 1), 1);
    EXPECT_EQ(rows(), (QStringList{"1|0|1", "2|0|1"}));
    EXPECT_EQ(stateChanges(), QStringList{"2:1"});

    tick("2024-01-03T09:05:15");
    EXPECT_EQ(sent().size(), 1u);
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：之后"));
    ASSERT_EQ(user.shown(QStringLiteral("测试：之后"), 1), 1);
    EXPECT_EQ(user.shown(heldBack), 1);

    // The opening order goes out marked, the close's kept mark stored with
    // it, and the log view says how long the opening one was held.
    sqlite(QStringLiteral("drop trigger refuseFiringMark"));
    insertAnswer = noAnswer;
    tick("2024-01-03T09:05:30");
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1].offset, LOCTradeOffsetType_Open);
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, firingRef from LocalTimeCond order by id")),
              (QStringList{QStringLiteral("1|%1").arg(sent()[1].orderRef), QStringLiteral("1|%1").arg(sent()[0].orderRef)}));
    EXPECT_EQ(user.shown(QStringLiteral("时间条件单ID:1 合约：rb2405 此前因触发状态未能写入本地数据库暂缓报出30秒，现已报出"), 1),
              1);
}

// An opening order held back for its mark goes out at the first check after
// its database takes writes again while that check is within the window
// after its due time (its end included); past the window it is paused, the
// reason on its row, whether the database still refuses or not, and goes
// out only once the trader starts it.
TEST_F(LocalTimeCondOrderManagerTest, AHeldBackOrderGoesOutOnlyWithinItsWindow)
{
    const QString paused = QStringLiteral("触发状态未能写入本地数据库，到期后60秒内未能报出，已暂停：确认后请重新启动");
    const struct
    {
        const char *name;
        // When the database takes writes again (empty: not before the pause).
        const char *writable;
        // The check at which it goes out (empty: it is paused at "09:06:15").
        const char *sentAt;
    } cases[] = {
        {"writable inside the window", "09:05:45", "09:05:45"},
        {"writable at the window's end", "09:06:00", "09:06:00"},
        {"writable just past the window", "09:06:15", ""},
        {"still refusing past the window", "", ""},
    };
    const char *const checks[] = {"09:05:00", "09:05:15", "09:05:30", "09:05:45", "09:06:00", "09:06:15", "09:06:30"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserTextCapture user;
        sqlite(refuseMarks);
        add(order("rb2405", "09:05:00"));
        const int id = sqlite(QStringLiteral("select max(id) from LocalTimeCond")).value(0).toInt();
        QString sentAt;
        for (const char *check : checks) {
            if (QLatin1String(check) == QLatin1String(c.writable))
                sqlite(QStringLiteral("drop trigger refuseFiringMark"));
            const size_t before = sent().size();
            tick(qPrintable(QStringLiteral("2024-01-03T%1").arg(QLatin1String(check))));
            if (sent().size() > before && sentAt.isEmpty())
                sentAt = QLatin1String(check);
        }
        EXPECT_EQ(sentAt, QLatin1String(c.sentAt));
        const QString state = QStringLiteral("select CONDORDERSTATE from LocalTimeCond where id = %1").arg(id);
        if (sentAt.isEmpty()) {
            EXPECT_TRUE(stateChanges().contains(QStringLiteral("%1:3").arg(id)));
            EXPECT_EQ(reports->memoOf(id), paused);
            EXPECT_EQ(user.notices(QStringLiteral("时间条件单ID:%1 合约：rb2405 %2").arg(id).arg(paused), 1), 1);
            sqlite(QStringLiteral("drop trigger if exists refuseFiringMark"));
            EXPECT_TRUE(waitFor([&] { return sqlite(state) == QStringList{"3"}; }));
            // Started by the trader, it goes out at the next check.
            LocalTimeCondOrderModel resumed = order("rb2405", "09:05:00");
            resumed.id = id;
            emit manager->signalUpdateLocalTimeCondOrderModel(resumed);
            sync();
            tick("2024-01-03T09:06:45");
            EXPECT_EQ(sent().size(), 1u);
        }
        EXPECT_EQ(sqlite(state), QStringList{"1"});
        sqlite(QStringLiteral("drop trigger if exists refuseFiringMark"));
        startAfresh();
    }
}

// A close that went out while the database refused every write, and that
// the broker took: its state is written once the database takes writes
// again, or, when it never did before the exit, the next start holds it
// for the trader instead of arming it again. So does a start after one
// that could not read the order table or the notes file, which armed
// nothing, told the trader, and forgot no note.
TEST_F(LocalTimeCondOrderManagerTest, ACloseSentWithoutItsMarkIsNeverArmedAgainByALaterStart)
{
    const QString notesPath = DataDirectory::filePath(QStringLiteral("LocalTimeCond.unstored"));
    for (const UnstoredExitCase &c : unstoredExitCases()) {
        SCOPED_TRACE(c.name);
        const QString unread = c.toldAtUnreadStart(QStringLiteral("时间条件单"), notesPath);
        UserTextCapture user;
        LocalTimeCondOrderModel close = order("rb2405", "09:05:00");
        close.direction = LOCTradeDirectionType_Sell;
        close.offset = LOCTradeOffsetType_Close;
        add(close);
        const int id = sqlite(QStringLiteral("select max(id) from LocalTimeCond")).value(0).toInt();
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalTimeCond where id = %1").arg(id);
        sqlite(refuseAll);
        tick("2024-01-03T09:05:00");
        ASSERT_EQ(sent().size(), 1u);
        brokerTakes(sent()[0]);
        EXPECT_EQ(sqlite(row), QStringList{"0|0"});
        // Tried again, and refused again, before the database takes writes.
        EXPECT_TRUE(waitFor(
            [&] { return log.count(QStringLiteral("因触发引起的修改ID为%1的时间条件单状态时出错").arg(id)) == 1; }));
        if (c.writableBeforeExit) {
            sqlite(QStringLiteral("drop trigger refuseAll"));
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == QStringList{"1|0"}; }));
        }
        manager.reset();
        sqlite(QStringLiteral("drop trigger if exists refuseAll"));

        if (c.unreadStart()) {
            const QByteArray notes = fileBytes(notesPath);
            ASSERT_TRUE(notes.startsWith("db:"));
            ASSERT_TRUE(notes.contains("\n" + QByteArray::number(id) + ":s\n"));
            {
                UnreadAtStart unreadable(c, QDir(dir.path()).filePath(QStringLiteral("client.sqlite")),
                                         QStringLiteral("LocalTimeCond"), notesPath);
                startManager();
                EXPECT_EQ(user.notices(unread, 1), 1);
                EXPECT_EQ(user.shown(unread, 1), 1);
                tick("2024-01-03T09:05:15");
                EXPECT_EQ(sent().size(), 1u);
                manager.reset();
            }
            EXPECT_EQ(fileBytes(notesPath), notes);
        }
        startManager();
        tick("2024-01-03T09:05:30");
        tick("2024-01-03T09:05:45");
        EXPECT_EQ(sent().size(), 1u);
        EXPECT_TRUE(waitFor([&] { return sqlite(row) == QStringList{c.writableBeforeExit ? "1|0" : "3|0"}; }));
        EXPECT_EQ(user.notices(QStringLiteral("时间条件单ID:%1 合约：rb2405 据触发记录，上次运行中已报出（是否确已报出无法确认）")
                                   .arg(id)),
                  c.writableBeforeExit ? 0 : 1);
        EXPECT_EQ(user.notices(unread), c.unreadStart() ? 1 : 0);

        startAfresh();
    }
}

// An opening order held back for its mark, the database refusing until the
// exit: the next start pauses it with words that say it never went out, and
// it waits for the trader.
TEST_F(LocalTimeCondOrderManagerTest, AHeldBackOrderComesBackPausedSayingItNeverWentOut)
{
    UserTextCapture user;
    add(order("rb2405", "09:05:00"));
    sqlite(refuseAll);
    tick("2024-01-03T09:05:00");
    EXPECT_TRUE(sent().empty());
    manager.reset();
    sqlite(QStringLiteral("drop trigger refuseAll"));

    startManager();
    tick("2024-01-03T09:05:15");
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(waitFor([&] { return rows() == QStringList{"1|3|1"}; })) << qPrintable(rows().join(' '));
    const QString told = QStringLiteral("时间条件单ID:1 合约：rb2405 上次运行中条件已满足，但其状态未能写入本地数据库，"
                                        "未曾报出：已暂停，确认后请重新启动");
    EXPECT_EQ(user.notices(told, 1), 1);
    EXPECT_EQ(reports->memoOf(1), QStringLiteral("上次条件满足时状态未能写入数据库，未曾报出，已暂停：确认后请重新启动"));
}

// The notes file the start could not read becomes readable in the run (a
// read error that passed): no note is written to it, so its bytes keep the
// last run's notes for a later start that reads them, and the trader is
// told of each order noted in that run what a later start does with it.
TEST_F(LocalTimeCondOrderManagerTest, ANoteIsNotWrittenOverTheNotesTheStartCouldNotRead)
{
    const QString notesPath = DataDirectory::filePath(QStringLiteral("LocalTimeCond.unstored"));
    manager.reset();
    {
        QFile file(notesPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("77:s\n" + QByteArray(UnstoredFirings::fileSize - 5, ' '));
    }
    UserTextCapture user;
    UnreadableNotes unreadable(notesPath);
    startManager();
    unreadable.restore();
    add(order("rb2405", "09:05:00"));
    LocalTimeCondOrderModel close = order("rb2405", "09:05:00");
    close.direction = LOCTradeDirectionType_Sell;
    close.offset = LOCTradeOffsetType_Close;
    add(close);
    sqlite(refuseAll);
    tick("2024-01-03T09:05:00");
    ASSERT_EQ(sent().size(), 1u);
    brokerTakes(sent()[0]);
    EXPECT_EQ(user.notices(QStringLiteral("时间条件单ID:1 合约：rb2405 的状态未能写入本地数据库，也未能记入触发记录文件"
                                          "（该文件本次启动时未能读取，不予改写）：若退出前仍未写入，"
                                          "此后能读取该文件的启动时该单照常工作"),
                           1),
              1);
    EXPECT_EQ(user.notices(QStringLiteral("时间条件单ID:2 合约：rb2405 的触发状态未能写入本地数据库，"
                                          "平仓单照常报出以免止损落空；该状态在数据库可写时补写，"
                                          "若退出前仍未写入，重启后该单可能再次触发，请核对账户委托"),
                           1),
              1);
    // The close's settlement stored: its note is let go, and still nothing
    // is written to the file.
    sqlite(QStringLiteral("drop trigger refuseAll"));
    EXPECT_TRUE(waitFor([&] { return rows() == QStringList{"1|0|1", "2|1|1"}; })) << qPrintable(rows().join(' '));
    manager.reset();
    EXPECT_EQ(fileBytes(notesPath), unreadable.bytes());
}
