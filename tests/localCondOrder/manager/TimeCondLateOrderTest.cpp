// A time order goes out only within a minute of its due time, or of the
// trader's start when that is later: one found due past it, by whatever
// door, is paused with its reason on its row and in the log view, and goes
// out only once the trader starts it.
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "TimeCondEngineFixture.h"
#include "support/WaitFor.h"

namespace {

const QString pastDue = QStringLiteral("到期后60秒内未能报出，已暂停：确认后请重新启动");
const QString pastStart = QStringLiteral("启动后60秒内未能报出，已暂停：确认后请重新启动");
// What the checks within the window saw of the market leads the words.
const QString inTheBreak = QStringLiteral("品种 rb 暂停交易（中间休息），");

QString at(const char *time)
{
    return QStringLiteral("2024-01-03T%1").arg(QLatin1String(time));
}

} // namespace

class TimeCondLateOrderTest : public LocalTimeCondOrderManagerTest
{
protected:
    void tickAt(const QString &isoTime) { tick(qPrintable(isoTime)); }

    // A check secs after the engine's clock.
    void tickLater(int secs)
    {
        tickAt(QDateTime::fromMSecsSinceEpoch(nowMs.load()).addSecs(secs).toString(Qt::ISODate));
    }

    // The trader starts the paused order from the time tab ("启动").
    void startByTrader(LocalTimeCondOrderModel row, int id)
    {
        row.id = id;
        row.condOrderState = LocalCondOrderState_Normal;
        emit manager->signalUpdateLocalTimeCondOrderModel(row);
        sync();
    }

    // The engine started again over the same table, as after an exit.
    void restart()
    {
        manager.reset();
        startManager();
    }

    int lastId() const { return sqlite(QStringLiteral("select max(id) from LocalTimeCond")).value(0).toInt(); }

    QString stateOf(int id) const
    {
        return sqlite(QStringLiteral("select CONDORDERSTATE from LocalTimeCond where id = %1").arg(id)).join(',');
    }

    // What the log view says of the order paused at now, its window begun
    // at from ("hh:mm:ss" of 2024-01-03).
    static QString pausedLine(int id, const QString &memo, const char *from, int secs)
    {
        return QStringLiteral("时间条件单ID:%1 合约：rb2405 %2（%3时间2024-01-03 %4，现已过%5秒）")
            .arg(id)
            .arg(memo, memo.startsWith(QStringLiteral("启动")) ? QStringLiteral("启动") : QStringLiteral("到期"),
                 QLatin1String(from))
            .arg(secs);
    }

    // The order is paused with its reason on its row and in the log view,
    // and stays unsent through the next checks.
    void expectPaused(const UserTextCapture &user, int id, const QString &memo, const QString &line)
    {
        EXPECT_TRUE(waitFor([&] { return stateOf(id) == QLatin1String("3"); }));
        EXPECT_TRUE(stateChanges().endsWith(QStringLiteral("%1:3").arg(id)));
        EXPECT_EQ(reports->memoOf(id), memo);
        EXPECT_EQ(user.shown(line, 1), 1);
        const size_t before = sent().size();
        tickLater(15);
        tickLater(15);
        EXPECT_EQ(sent().size(), before);
    }
};

// Found at and around the window's end, by the first check after a start
// or by the start itself, which checks at once rather than a check later:
// within 60 s of its due time (60 s included) the order goes out; later it
// is paused, and goes out at the first check after the trader starts it.
TEST_F(TimeCondLateOrderTest, AnOrderFoundPastItsWindowIsPausedUntilTheTraderStartsIt)
{
    const struct
    {
        int lateSecs;
        bool sent;
    } cases[] = {{0, true}, {15, true}, {45, true}, {59, true}, {60, true}, {61, false}, {145, false}};
    const QDateTime due = QDateTime::fromString(at("09:05:00"), Qt::ISODate);
    for (const bool atStart : {false, true}) {
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lateSecs << " s after its due time, found by "
                                        << (atStart ? "the start" : "a check after it"));
        UserTextCapture user;
        setNow("2024-01-03T09:00:00");
        const LocalTimeCondOrderModel made = order("rb2405", "09:05:00");
        add(made);
        const int id = lastId();
        const QString found = due.addSecs(c.lateSecs).toString(Qt::ISODate);
        if (atStart) {
            setNow(qPrintable(found));
            restart();
        } else {
            restart();
            tickAt(found);
        }
        EXPECT_EQ(sent().size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            expectPaused(user, id, pastDue, pausedLine(id, pastDue, "09:05:00", c.lateSecs));
            startByTrader(made, id);
            EXPECT_EQ(reports->memoOf(id), QString());
            tickLater(10);
            EXPECT_EQ(sent().size(), 1u);
        }
        EXPECT_EQ(stateOf(id), QLatin1String("1"));
        startAfresh();
    }
    }
}

// The doors by which an order is found past its window: a firing an exit
// cut (its snapshot on its way, or its request unanswered and never at the
// broker), a market closed at its time that opens later, a snapshot that
// answers late, an order stored without a creation time (the older form),
// and a start the next day. Each is paused, not sent, and goes out once
// the trader starts it.
TEST_F(TimeCondLateOrderTest, EveryDoorPastTheWindowPausesTheOrder)
{
    answerSnapshots(reply(0, QStringLiteral("rb2405"), 3456.0f, 3457.0f));
    const struct
    {
        const char *name;
        // Makes the order (due 09:05:00) and brings it past its window.
        std::function<void(const LocalTimeCondOrderModel &)> door;
        int rule;
        const char *creationTime;
        // When the log view says it was found ("hh:mm:ss"), how late.
        const char *from;
        int lateSecs;
        // What the checks within the window saw first, if anything.
        QString seen;
    } cases[] = {
        {"an exit while its snapshot is on its way",
         [this](const LocalTimeCondOrderModel &made) {
             add(made);
             holdSnapshotsOf(QStringLiteral("rb2405"));
             tick("2024-01-03T09:05:00");
             manager.reset();
             holdSnapshotsOf(QString());
             fetchPool.waitForDone();
             setNow("2024-01-03T09:07:25");
             startManager();
         },
         '1', "20240103 09:00:00", "09:05:00", 145, QString()},
        {"an exit while its request is on its way, never at the broker",
         [this](const LocalTimeCondOrderModel &made) {
             add(made);
             insertAnswer = noAnswer;
             tick("2024-01-03T09:05:00");
             ASSERT_EQ(sent().size(), 1u);
             manager.reset();
             insertAnswer = 0;
             startManager();
             setNow("2024-01-03T09:07:10");
             emit engine.signalLOCTraderOrderInit("1", {});
             sync();
             tick("2024-01-03T09:07:25");
         },
         '5', "20240103 09:00:00", "09:05:00", 145, QString()},
        {"a market closed at its time, open later",
         [this](const LocalTimeCondOrderModel &made) {
             add(made);
             products.setProductTradeStatus(QStringLiteral("rb"), 3);
             for (const char *check : {"09:05:00", "09:05:15", "09:05:30", "09:05:45", "09:06:00"})
                 tickAt(at(check));
             const QString refused = QStringLiteral("品种 rb 暂停交易（中间休息），无法执行时间条件单触发的报单");
             EXPECT_EQ(log.count(refused), 5);
             tick("2024-01-03T09:06:15");
             EXPECT_EQ(log.count(refused), 5);
             products.setProductTradeStatus(QStringLiteral("rb"), 2);
         },
         '5', "20240103 09:00:00", "09:05:00", 75, inTheBreak},
        {"a snapshot answered past the window",
         [this](const LocalTimeCondOrderModel &made) {
             add(made);
             holdSnapshotsOf(QStringLiteral("rb2405"));
             tick("2024-01-03T09:05:00");
             setNow("2024-01-03T09:06:01");
             holdSnapshotsOf(QString());
             sync();
         },
         '1', "20240103 09:00:00", "09:05:00", 61, QString()},
        {"stored without a creation time, found in the afternoon",
         [this](const LocalTimeCondOrderModel &made) {
             add(made);
             setNow("2024-01-03T14:00:00");
             restart();
         },
         '5', "", "09:05:00", 17700, QString()},
        {"made in the evening, the engine started the next morning after its time",
         [this](const LocalTimeCondOrderModel &made) {
             add(made);
             setNow("2024-01-03T09:06:05");
             restart();
         },
         '5', "20240102 21:00:00", "09:05:00", 65, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserTextCapture user;
        setNow("2024-01-03T09:00:00");
        LocalTimeCondOrderModel made = order("rb2405", "09:05:00", c.rule);
        made.creationTime = QString::fromLatin1(c.creationTime);
        c.door(made);
        if (HasFatalFailure())
            return;
        const int id = lastId();
        const size_t sentBefore = sent().size();
        const int loggedBefore = log.count(QStringLiteral("时间条件单报单："));
        const QString memo = c.seen + pastDue;
        expectPaused(user, id, memo, pausedLine(id, memo, c.from, c.lateSecs));
        EXPECT_EQ(log.count(QStringLiteral("时间条件单报单：")), loggedBefore);
        startByTrader(made, id);
        tickLater(10);
        EXPECT_EQ(sent().size(), sentBefore + 1);
        EXPECT_EQ(stateOf(id), QLatin1String("1"));
        EXPECT_EQ(log.count(QStringLiteral("时间条件单报单：")), loggedBefore + 1);
        startAfresh();
    }
}

// An order whose time cannot be read has no due time, so no window to be
// past: it is neither sent nor paused, and the log says why at each check.
// Stored all the same (an older client's row, a damaged file; refused at
// entry now): the start tells the trader and its row says it never fires.
TEST_F(TimeCondLateOrderTest, AnOrderWhoseTimeCannotBeReadIsNeitherSentNorPaused)
{
    UserTextCapture user;
    LocalTimeCondOrderModel unreadable = order("rb2405", "09:05");
    unreadable.creationTime.clear();
    ASSERT_TRUE(LocalDBManager::instance()->insertLocalTimeCond(&unreadable));
    restart();
    EXPECT_EQ(user.notices(QStringLiteral("时间条件单ID:1 的触发时间“09:05”无法识别，不会触发：请删除后重新添加；"
                                          "合约：rb2405 ;09:05 时 买 开仓 2 手，账号：acc1"),
                           1),
              1);
    EXPECT_EQ(reports->memoOf(1), QStringLiteral("触发时间无法识别，不会触发：请删除后重新添加"));
    const QString logged = QStringLiteral("未能获取到合约：rb2405 ID:1 时间条件单的有效时间...");
    const int atStart = log.count(logged);
    tick("2024-01-03T09:10:00");
    tick("2024-01-03T09:10:15");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stateOf(1), QLatin1String("0"));
    EXPECT_EQ(log.count(logged), atStart + 2);
}

// Started by the trader, the order has a window of its own from then: a
// market still closed pauses it again a minute after the start, and the
// row says so. Paused or not, a day order still ends at 16:30.
TEST_F(TimeCondLateOrderTest, TheTradersStartOpensAWindowOfItsOwn)
{
    UserTextCapture user;
    const LocalTimeCondOrderModel lasting = order("rb2405", "09:05:00");
    add(lasting);
    add(dayOrder("rb2405", "09:05:00"));
    products.setProductTradeStatus(QStringLiteral("rb"), 3);
    tick("2024-01-03T09:06:05");
    EXPECT_EQ(stateOf(1), QLatin1String("3"));
    EXPECT_EQ(stateOf(2), QLatin1String("3"));
    // Found by a check already past the window: nothing was seen of its
    // market within it.
    EXPECT_EQ(reports->memoOf(1), pastDue);

    setNow("2024-01-03T10:00:00");
    startByTrader(lasting, 1);
    for (const char *check : {"10:00:10", "10:00:25", "10:00:40", "10:00:55", "10:01:00"})
        tickAt(at(check));
    EXPECT_EQ(stateOf(1), QLatin1String("0"));
    tick("2024-01-03T10:01:01");
    EXPECT_TRUE(waitFor([&] { return stateOf(1) == QLatin1String("3"); }));
    EXPECT_EQ(reports->memoOf(1), inTheBreak + pastStart);
    EXPECT_EQ(user.shown(QStringLiteral("时间条件单ID:1 合约：rb2405 %1（启动时间2024-01-03 10:00:00，现已过61秒）")
                             .arg(inTheBreak + pastStart),
                         1),
              1);
    EXPECT_TRUE(sent().empty());

    tick("2024-01-03T16:30:05");
    EXPECT_EQ(stateOf(1), QLatin1String("3"));
    EXPECT_EQ(stateOf(2), QLatin1String("2"));
}

// A start's window outlasts a firing the broker refused: the order works
// again and goes out at the next check within a minute of the start.
TEST_F(TimeCondLateOrderTest, AStartsWindowOutlastsARefusedFiring)
{
    const LocalTimeCondOrderModel made = order("rb2405", "09:05:00");
    add(made);
    tick("2024-01-03T09:06:05");
    ASSERT_EQ(stateOf(1), QLatin1String("3"));
    setNow("2024-01-03T10:00:00");
    startByTrader(made, 1);
    tick("2024-01-03T10:00:10");
    ASSERT_EQ(sent().size(), 1u);
    LOCOrderModel refused = reported(sent()[0]);
    refused.status = LOCTradeOrderStatusType_Error;
    emit engine.signalLOCTraderOrderError("1", LOCRtnErrOrderType_RspOrderInsert, 15,
                                          QStringLiteral("报单价格不合法"), refused);
    sync();
    EXPECT_EQ(stateOf(1), QLatin1String("0"));
    tick("2024-01-03T10:00:25");
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_EQ(stateOf(1), QLatin1String("1"));
}

// A pause the database refuses holds for the run (the order is not sent),
// is logged, and the next start finds the order past its window again.
TEST_F(TimeCondLateOrderTest, APauseTheDatabaseRefusesHoldsAndComesBackAtTheNextStart)
{
    UserTextCapture user;
    add(order("rb2405", "09:05:00"));
    sqlite(QStringLiteral("create trigger refusePause before update on LocalTimeCond "
                          "when new.CONDORDERSTATE = 3 begin select raise(abort, 'disk full'); end;"));
    tick("2024-01-03T09:06:05");
    EXPECT_EQ(log.count(QStringLiteral("合约：rb2405,因到期未能报出引起的暂停ID为1的时间条件单状态时出错...")), 1);
    EXPECT_EQ(reports->memoOf(1), pastDue);
    EXPECT_EQ(stateOf(1), QLatin1String("0"));
    tick("2024-01-03T09:06:20");
    EXPECT_TRUE(sent().empty());

    sqlite(QStringLiteral("drop trigger refusePause"));
    setNow("2024-01-03T09:30:00");
    restart();
    tick("2024-01-03T09:30:00");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stateOf(1), QLatin1String("3"));
    EXPECT_EQ(user.shown(pausedLine(1, pastDue, "09:05:00", 1500), 1), 1);
}

// Due while its account logs in (09:48:00; the client started 09:48:30,
// the account logs in at 09:48:51): the order is checked as soon as the
// account may send, logged in with its statement confirmed, rather than at
// the next 15 s check (09:49:01.964, past its window). Logged in past the
// window, it is paused there and then.
TEST_F(TimeCondLateOrderTest, AnOrderDueWhileItsAccountLogsInIsCheckedAtTheLogin)
{
    const struct
    {
        const char *name;
        // The login's steps, after the account went down; the order goes out
        // at the step sentAtStep (1-based; 0: none).
        std::vector<std::function<void()>> steps;
        int sentAtStep;
    } cases[] = {
        {"its statement confirmed",
         {[this] { traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_LoggingIn); },
          [this] { traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal); }},
         2},
        {"its statement confirmed by the trader after the login",
         {[this] { traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), {}, true); },
          [this] { traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal); },
          [this] { traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), {}, false); }},
         3},
        {"the link logging in, never normal",
         {[this] { traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_LoggingIn); },
          [this] { traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), {}, false); }},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setNow("2024-01-03T09:40:00");
        traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Disconnected);
        add(order("rb2405", "09:48:00"));
        setNow("2024-01-03T09:48:51");
        restart();
        EXPECT_TRUE(sent().empty());
        for (size_t step = 0; step < c.steps.size(); ++step) {
            c.steps[step]();
            sync();
            EXPECT_EQ(sent().size(), int(step) + 1 >= c.sentAtStep && c.sentAtStep > 0 ? 1u : 0u) << step;
        }
        traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
        traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), {}, false);
        startAfresh();
    }

    UserTextCapture user;
    setNow("2024-01-03T09:40:00");
    traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Disconnected);
    add(order("rb2405", "09:48:00"));
    const int id = lastId();
    setNow("2024-01-03T09:49:01");
    traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
    sync();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stateOf(id), QLatin1String("3"));
    EXPECT_EQ(user.shown(pausedLine(id, pastDue, "09:48:00", 61), 1), 1);
}

// The reason a paused order's row gives is stored with it: a start shows it
// again, until the trader starts the order. An order the trader paused
// himself has none.
TEST_F(TimeCondLateOrderTest, APausedRowSaysWhyAgainAfterARestart)
{
    add(order("rb2405", "09:05:00"));
    tick("2024-01-03T09:06:05");
    products.setProductTradeStatus(QStringLiteral("rb"), 3);
    add(order("rb2405", "09:10:00"));
    for (const char *check : {"09:10:00", "09:10:30", "09:11:00", "09:11:15"})
        tickAt(at(check));
    products.setProductTradeStatus(QStringLiteral("rb"), 2);
    add(order("rb2405", "09:20:00"));
    tick("2024-01-03T09:20:00");
    ASSERT_EQ(sent().size(), 1u);
    LOCOrderModel refused = reported(sent()[0]);
    refused.status = LOCTradeOrderStatusType_Error;
    emit engine.signalLOCTraderOrderError("1", LOCRtnErrOrderType_ErrRtnOrderInsert, 31, QStringLiteral("CTP:资金不足"),
                                          refused);
    sync();
    LocalTimeCondOrderModel byTrader = order("rb2405", "23:00:00");
    add(byTrader);
    byTrader.id = 4;
    byTrader.condOrderState = LocalCondOrderState_Paused;
    emit manager->signalUpdateLocalTimeCondOrderModel(byTrader);
    sync();
    const QStringList memos{pastDue, inTheBreak + pastDue, QStringLiteral("报单因资金不足被拒绝，已暂停：CTP:资金不足"),
                            QString()};
    for (int id = 1; id <= 4; ++id) {
        ASSERT_TRUE(waitFor([&] { return stateOf(id) == QLatin1String("3"); })) << id;
        EXPECT_EQ(reports->memoOf(id), memos.at(id - 1)) << id;
    }

    restart();
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(reports->memoOf(id), memos.at(id - 1)) << id;

    // Started by the trader, it no longer says why, nor after a start
    // (one that finds nothing to check).
    LocalTimeCondOrderModel started = order("rb2405", "09:05:00");
    started.id = 1;
    startByTrader(started, 1);
    EXPECT_EQ(reports->memoOf(1), QString());
    loggedIn = false;
    restart();
    EXPECT_EQ(reports->memoOf(1), QString());
    EXPECT_EQ(reports->memoOf(2), memos.at(1));
}
