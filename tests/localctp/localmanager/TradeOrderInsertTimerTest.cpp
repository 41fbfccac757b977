/*
 * Checks that delayed orders and delayed position reversals leave the queue on the right tick and
 * are validated at that moment. The fixture joins the timer to a reversal manager through a
 * callback, and the tests drive time by hand: they queue an entry, tick the timer on its own
 * thread, then look at the pending count. Orders and log lines arrive asynchronously, so those are
 * polled with waitFor. A delay of type 1 is counted in seconds at two ticks each, the rule the
 * expected tick counts rest on.
 */
#include "localctp/localmanager/BackhandFixture.h"

#include "localctp/localmanager/TradeOrderInsertTimer.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "support/LogCapture.h"
#include "support/ThreadCall.h"

#include <atomic>
#include <memory>

namespace {

// The timer on its own thread, ticked by the test.
class TradeOrderInsertTimerTest : public LoggedInAccountFixture
{
protected:
    void SetUp() override
    {
        LoggedInAccountFixture::SetUp();
        // An assertion or skip in the base SetUp returns from that function only, so without this
        // check the rest would run on a half-built fixture. TearDown still runs afterwards;
        // resetting the empty pointers does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The quote lookup returns a default Snapshot, so this manager has no prices to work with.
        // The test that needs quotes swaps in another manager.
        backhand = std::make_unique<LOCComplicatedTradeManager>(
            manager.get(), directory, [](const QString &, bool, bool) { return LOCComplicatedTradeManager::Snapshot(); });
        timer = std::make_unique<TradeOrderInsertTimer>(
            manager.get(), directory,
            [this](const QString &accountId, const QString &instrumentId, LOCTradeDirectionType direction,
                   const QDateTime &now, signed char source) {
                // Hour, minute, second and weekday all come from the one time the timer passes in.
                // Qt numbers weekdays from 1 for Monday to 7 for Sunday.
                return backhand->closeAndBackhand(accountId, instrumentId, direction, now.time().hour(),
                                                  now.time().minute(), now.time().second(),
                                                  static_cast<signed char>(now.date().dayOfWeek()), source, true);
            });
        timer->start(0);
    }

    void TearDown() override
    {
        // The timer goes first because its callback dereferences backhand, and both go before the
        // base tears down the manager they were built on.
        timer.reset();
        backhand.reset();
        LoggedInAccountFixture::TearDown();
    }

    // Runs the slot on the timer's thread, where the call is direct. The slot is looked up by name
    // at run time, so renaming it would still compile, but ticks would then do nothing.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            ThreadCall::run(timer.get(), [t = timer.get()] { QMetaObject::invokeMethod(t, "timerTriggered"); });
    }

    // The price also sets the argument after the volume: 3951 gives 100 + 51 = 151. Prices that
    // differ in their last two digits therefore give different values, and none equals the 99 used
    // in sentOrdersCompleted. The account name stays 880001 whatever id is passed.
    bool queue(const QString &instrumentId, double price, int delayType, int delayValue, qint64 id = accountId)
    {
        return timer->addDelayedOrderInsert(QString::number(id), "880001", instrumentId, LOCTradeDirectionType_Buy,
                                            LOCTradeOffsetType_Open, price, 1, 100 + int(price) % 100,
                                            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                            delayType, delayValue, demoAccount(id, 1));
    }

    // Completions come back to the timer's thread after the orders went out,
    // and only there are their commands freed. The unit completes requests in
    // order, so one more order from that thread, completing after all sent
    // before it, shows theirs have arrived.
    bool sentOrdersCompleted()
    {
        // Shared: the callback may come after a wait that gave up.
        const auto completed = std::make_shared<std::atomic<bool>>(false);
        ThreadCall::run(timer.get(), [this, completed] {
            manager->reqOrderInsert(QString::number(accountId), "bhlast", LOCTradeDirectionType_Buy,
                                    LOCTradeOffsetType_Open, 3900, 1, 99, LOCTradeOrderPriceType_LimitPrice,
                                    LOCTradeHedgeType_Speculation,
                                    [completed](LOCTradeCommandBase *) { *completed = true; });
        });
        return waitFor([&] { return completed->load(); });
    }

    // The timer's callback reads this pointer on each call, so a test may replace the manager
    // after SetUp.
    std::unique_ptr<LOCComplicatedTradeManager> backhand;
    std::unique_ptr<TradeOrderInsertTimer> timer;
};

TEST_F(TradeOrderInsertTimerTest, EntriesFallDueByTheirDelay)
{
    struct Case
    {
        const char *instrument;
        int delayType;
        int delayValue;
        int firstTick; // the tick that sends it
        int lastTick;
    };
    // Type 1 with 3 seconds needs 3 * 2 = 6 ticks. Types 0 and 9 go on the first tick whatever
    // their value, and type 2 with 1 second may take one tick or two.
    const Case cases[] = {
        {"rb2405", 1, 3, 6, 6},
        {"m2405", 0, 4, 1, 1},
        {"cu2405", 9, 2, 1, 1},
        {"ag2405", 2, 1, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instrument);
        ASSERT_TRUE(queue(c.instrument, 3950, c.delayType, c.delayValue));
        int ticks = 0;
        // The limit of 20 ends the loop if an entry never falls due; the upper bound check below
        // then fails instead of the test hanging.
        while (timer->pendingCount() > 0 && ticks < 20) {
            tick();
            ++ticks;
        }
        EXPECT_GE(ticks, c.firstTick);
        EXPECT_LE(ticks, c.lastTick);
        EXPECT_TRUE(waitFor([&] { return inserts(c.instrument).size() == 1; }));
    }
}

TEST_F(TradeOrderInsertTimerTest, RandomDelaysStayInTheirRangeAndNeedOne)
{
    // Twenty entries give the random delay many chances to leave its range; one late entry is
    // enough to keep the count above zero after two ticks.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(queue("bhrandom", 3900 + i, 2, 1));
    // One second is one or two ticks.
    tick(2);
    EXPECT_EQ(timer->pendingCount(), 0);

    LogCapture log;
    EXPECT_FALSE(queue("bhrandom", 3950, 2, 0));
    // delayValue is left at its default, and the reversal is refused like the order above, which
    // gives the second of the two log lines counted below.
    DelayBackhandTask task;
    task.accountId = QString::number(accountId);
    task.accountName = "880001";
    task.instrumentId = "bhrandom";
    task.delayType = 2;
    EXPECT_FALSE(timer->addDelayedBackhand(task));
    EXPECT_EQ(timer->pendingCount(), 0);
    EXPECT_EQ(log.count(QStringLiteral("没有延迟范围")), 2);
    // The twenty orders should complete while the timer still exists, because their commands are
    // freed on its thread.
    EXPECT_TRUE(sentOrdersCompleted());
}

TEST_F(TradeOrderInsertTimerTest, EntriesDueOnOneTickGoInQueueOrder)
{
    ProgramLog programLog;
    for (double price : {3951.0, 3952.0, 3953.0})
        ASSERT_TRUE(queue("bhorder1", price, 1, 1));
    // All three entries wait one second, so they fall due together on the second tick and only
    // their place in the queue can order them.
    tick(2);
    ASSERT_TRUE(waitFor([&] { return inserts("bhorder1").size() == 3; }));
    const QList<QJsonObject> sent = inserts("bhorder1");
    EXPECT_EQ(sent[0].value("LimitPrice").toDouble(), 3951.0);
    EXPECT_EQ(sent[1].value("LimitPrice").toDouble(), 3952.0);
    EXPECT_EQ(sent[2].value("LimitPrice").toDouble(), 3953.0);
    EXPECT_TRUE(waitFor([&] {
        return programLog.count(QStringLiteral("账号880001开始(延迟)下单。bhorder1 买 开仓 3951 1"), LogLevelInfo) == 1;
    })) << qPrintable(programLog.texts().join("\n"));
}

TEST_F(TradeOrderInsertTimerTest, TheAccountIsCheckedWhenTheEntryFallsDue)
{
    ProgramLog programLog;
    // Account 4103 is put in the directory with a normal status, so it gets past the account
    // checks and the refusal comes from further on.
    TraderData orphan;
    orphan.tradeId = "4103";
    orphan.account = demoAccount(4103, 1);
    orphan.status = TraderStatus_Normal;
    directory->setAccount(orphan);

    // Logged out during the delay.
    ASSERT_TRUE(queue("bhcheck1", 3950, 1, 1));
    // The status changes after the entry was accepted, so a check made only when queuing would
    // miss it.
    directory->setStatus(accountId, TraderStatus_Disconnected);
    tick(2);
    EXPECT_TRUE(waitFor([&] {
        return programLog.count(QStringLiteral("账户880001当前状态为已断开，无法下单"), LogLevelError) == 1;
    }));

    // The statement awaits confirmation.
    std::optional<TraderData> account = directory->findAccount(accountId);
    // The status must be normal again, or the disconnected refusal could hide the one tested here.
    // findAccount returns a value, so the change takes effect only through setAccount.
    account->status = TraderStatus_Normal;
    account->settlementUnconfirmed = true;
    directory->setAccount(*account);
    ASSERT_TRUE(queue("bhcheck1", 3950, 0, 1));
    tick();
    EXPECT_TRUE(waitFor([&] {
        return programLog.count(QStringLiteral("账户880001还未确认核算单，无法下单"), LogLevelError) == 1;
    }));

    // An account the engine has no unit for: the refusal comes through the
    // completion. An unknown account is dropped without a line.
    ASSERT_TRUE(queue("bhcheck1", 3950, 0, 1, 4103));
    ASSERT_TRUE(queue("bhcheck1", 3950, 0, 1, 4999));
    tick();
    // The message names 880001 although the order is for 4103, because queue() passes that name
    // for every id.
    const QString refused = QStringLiteral("用户880001下单时返回了错误，%1")
                                .arg(tradeCommandResultText(LOCTradeCommandResult_NoUnit));
    EXPECT_TRUE(waitFor([&] { return programLog.count(refused, LogLevelError) == 1; }))
        << qPrintable(programLog.texts().join("\n"));
    // Refused entries leave the queue too and are not kept for another try.
    EXPECT_EQ(timer->pendingCount(), 0);
    EXPECT_TRUE(inserts("bhcheck1").isEmpty());
}

TEST_F(TradeOrderInsertTimerTest, DelayedReverseWithoutAPositionIsRefused)
{
    ProgramLog programLog;
    DelayBackhandTask task;
    task.accountId = QString::number(accountId);
    task.accountName = "880001";
    task.instrumentId = "bhnopos1";
    task.direction = LOCTradeDirectionType_Buy;
    task.delayType = 1;
    task.delayValue = 1;
    ASSERT_TRUE(timer->addDelayedBackhand(task));
    tick();
    // One second is two ticks, so the reversal must still be waiting after the first.
    EXPECT_EQ(timer->pendingCount(), 1);
    tick();
    EXPECT_EQ(timer->pendingCount(), 0);
    // The start line appears even though the reversal fails: the position is looked up when the
    // entry falls due, not when it is queued.
    EXPECT_TRUE(waitFor([&] {
        return programLog.count(QStringLiteral("账号880001开始平多仓反手下单。bhnopos1"), LogLevelInfo) == 1
               && programLog.count(QStringLiteral("用户880001反手下单时返回了错误，未能找到持仓"), LogLevelError) == 1;
    })) << qPrintable(programLog.texts().join("\n"));
    EXPECT_TRUE(backhand->backhandSnapshot().empty());
}

TEST_F(TradeOrderInsertTimerTest, DelayedReverseClosesThePosition)
{
    addInstrument("bhdelay1", "DCE", 1);
    setPositions(accountId, {position("bhdelay1", LOCTradeDirectionType_Sell, 2, 0)});
    // The last price of 3950 lies between the limits 3700 and 4200, giving the reversal a usable
    // quote for any instrument asked for.
    auto quoted = std::make_unique<LOCComplicatedTradeManager>(
        manager.get(), directory, [](const QString &id, bool, bool) {
            LOCComplicatedTradeManager::Snapshot snapshot;
            snapshot.result = 0;
            InstrumentQuoteModel quote;
            quote.instrumentID = id;
            quote.lastPrice = 3950;
            quote.lowerLimitPrice = 3700;
            quote.upperLimitPrice = 4200;
            snapshot.entries.append({id, quote});
            return snapshot;
        });
    // The callback picks up the new manager on the next tick. The one from SetUp is now held by
    // quoted and is destroyed when the test body ends.
    backhand.swap(quoted);
    DelayBackhandTask task;
    task.accountId = QString::number(accountId);
    task.accountName = "880001";
    task.instrumentId = "bhdelay1";
    task.direction = LOCTradeDirectionType_Sell;
    // No delay is set on the task, so the single tick below is enough to send it.
    ASSERT_TRUE(timer->addDelayedBackhand(task));
    tick();
    ASSERT_TRUE(waitFor([&] { return inserts("bhdelay1").size() == 1; }));
    // In CTP codes, direction 0 is buy and offset 1 is close: a short position is closed by
    // buying.
    EXPECT_EQ(inserts("bhdelay1").first().value("Direction").toString(), "0");
    EXPECT_EQ(inserts("bhdelay1").first().value("CombOffsetFlag").toString(), "1");
    // The reversal stays recorded once its closing order is out, whereas a refused one leaves no
    // entry.
    EXPECT_EQ(backhand->backhandSnapshot().size(), 1u);
}

} // namespace
