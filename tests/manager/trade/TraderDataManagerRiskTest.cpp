/*
 * Exercises the checks an order or a cancel passes before it is sent: count limits, count alarms
 * and the guards against repeats. The tests set limits and windows on the fixture's risk object,
 * move time by changing now instead of sleeping, and load orders and trades through the manager's
 * slots. Verdicts are read both from return values and from the signals, whose account copy must
 * carry no password. Counts and guards belong to an online session, so a status change to offline
 * is used to start afresh.
 */
#include "TraderDataFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <thread>

class RiskTest : public TraderDataManagerFixture
{
protected:
    void SetUp() override { manager.addAccount(accountOf(1)); }

    // The first cancels orders are marked canceled, so cancels are part of the order count and
    // must not exceed orders: loadCounts(10, 3, 2) gives 10 orders, 2 of them canceled. Keys run
    // from k0 upwards, which lets a test go on with the next number to add a new order. The trades
    // are default-constructed, as only their number matters.
    void loadCounts(int orders, int trades, int cancels)
    {
        QList<LOCOrderModel> orderList;
        for (int i = 0; i < orders; ++i)
            orderList << orderOf(QStringLiteral("k%1").arg(i), "rb2601", LOCTradeDirectionType_Buy,
                                 LOCTradeOffsetType_Open, 1,
                                 i < cancels ? LOCTradeOrderStatusType_Canceled : LOCTradeOrderStatusType_NoTrade);
        manager.slotLOCTraderOrderInit(id, orderList);
        manager.slotLOCTraderTradeInit(id, QVector<LOCTradeModel>(trades).toList());
    }

    // Instrument and direction are fixed, so two calls can differ only in offset, price and
    // volume, or in the time held by now.
    bool duplicate(LOCTradeOffsetType offset, double price = 3500.0, int volume = 1)
    {
        return manager.checkOrderDuplication(id, QStringLiteral("rb2601"), LOCTradeDirectionType_Buy, offset, price,
                                             volume);
    }

    const QString id = QStringLiteral("1");
};

TEST_F(RiskTest, OrderTestWeighsEveryReachedLimit)
{
    // A limit of 0 is off, and any other is reached when the count equals it: 10 orders pass a
    // limit of 11 but not one of 10. Action 1 forbids; 0 and the unknown 7 let the order through.
    // Threshold 1 means no limit was reached, while 2, 3 and 4 name the order, trade and cancel
    // limit. Result 1 allows and 2 forbids. In "warn, warn, forbid" the ban on cancels decides,
    // giving 4 and 2; with warnings alone the first one is reported, giving 2 and 1.
    const struct {
        const char *name;
        int orderLimit, orderAction, tradeLimit, tradeAction, cancelLimit, cancelAction;
        int orders, trades, cancels;
        int threshold, result;
    } cases[] = {
        {"no limits", 0, 1, 0, 1, 0, 1, 10, 10, 10, 1, 1},
        {"below every limit", 11, 1, 11, 1, 11, 1, 10, 10, 10, 1, 1},
        {"order limit forbids", 10, 1, 0, 0, 0, 0, 10, 0, 0, 2, 2},
        {"order limit warns", 10, 0, 0, 0, 0, 0, 10, 0, 0, 2, 1},
        {"trade limit forbids", 20, 1, 3, 1, 0, 0, 10, 3, 0, 3, 2},
        // A warning never masks a ban reached at the same time.
        {"warn then forbid", 10, 0, 3, 1, 0, 0, 10, 3, 0, 3, 2},
        {"warn, warn, forbid", 10, 0, 3, 0, 2, 1, 10, 3, 2, 4, 2},
        {"warn and warn", 10, 0, 3, 0, 0, 0, 10, 3, 0, 2, 1},
        {"unknown action allows", 10, 7, 0, 0, 0, 0, 10, 0, 0, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Passing through offline and back separates the rows, so each is judged on its own
        // counts.
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
        loadCounts(c.orders, c.trades, c.cancels);
        risk.orderCountLimit = c.orderLimit;
        risk.orderCountAction = c.orderAction;
        risk.tradeCountLimit = c.tradeLimit;
        risk.tradeCountAction = c.tradeAction;
        risk.cancelCountLimit = c.cancelLimit;
        risk.cancelCountAction = c.cancelAction;
        QSignalSpy judgement(&manager, &TraderDataManager::accountOrderJudgement);
        EXPECT_EQ(manager.orderTest(id), c.result);
        // One judgement is emitted for each test of a known account, even when no limit is
        // reached. The assertion stops the test here because at(0) below needs an entry.
        ASSERT_EQ(judgement.count(), 1);
        EXPECT_EQ(judgement.at(0).at(2).value<TraderDataManager::OrderTestThresholdResult>(), c.threshold);
        EXPECT_TRUE(judgement.at(0).at(1).value<AccountModel>().password.isEmpty());
    }
    QSignalSpy judgement(&manager, &TraderDataManager::accountOrderJudgement);
    // An unknown account has its own result and emits nothing.
    EXPECT_EQ(manager.orderTest(QStringLiteral("404")), TraderDataManager::OrderTestProcessingResult_NoAccount);
    EXPECT_EQ(judgement.count(), 0);
}

TEST_F(RiskTest, CountAlarmFiresOnceAtTheLimit)
{
    risk.orderCountLimit = 3;
    risk.cancelCountLimit = 1;
    QSignalSpy orderAlarm(&manager, &TraderDataManager::accountOrderCountAlarm);
    QSignalSpy cancelAlarm(&manager, &TraderDataManager::accountCancelCountAlarm);
    loadCounts(2, 0, 0);
    EXPECT_EQ(orderAlarm.count(), 0);
    // k2, k3 and k4 raise the count from 2 to 3, 4 and 5. The alarm fires on reaching 3 and stays
    // quiet for the two orders beyond it.
    for (int i = 2; i < 5; ++i)
        manager.slotLOCTraderOrderUpdate(id, orderOf(QStringLiteral("k%1").arg(i), "rb2601", LOCTradeDirectionType_Buy,
                                                     LOCTradeOffsetType_Open, 1),
                                         ORDER_MODEL_CHANGE_TYPE_ADD);
    ASSERT_EQ(orderAlarm.count(), 1);
    EXPECT_EQ(orderAlarm.at(0).at(2).toInt(), 3);
    EXPECT_EQ(orderAlarm.at(0).at(3).toInt(), 3);
    EXPECT_TRUE(orderAlarm.at(0).at(1).value<AccountModel>().password.isEmpty());
    // Canceling k2 changes an order already loaded and brings the cancel count to 1, which is the
    // cancel limit.
    manager.slotLOCTraderOrderAction(id, orderOf("k2", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                                 0, LOCTradeOrderStatusType_Canceled));
    EXPECT_EQ(cancelAlarm.count(), 1);
    // Going offline re-arms the alarms.
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    // Normal comes first because this test has not logged the account in yet, and only then is
    // there an online state to leave. The reload of 3 orders reaches the limit again and fires a
    // second alarm, which also shows that a bulk load can trigger it.
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
    loadCounts(3, 0, 0);
    EXPECT_EQ(orderAlarm.count(), 2);
}

TEST_F(RiskTest, DuplicateOrdersWithinTheWindowOfTheirOffset)
{
    risk.openRepeatInterval = 500;
    risk.closeRepeatInterval = 500;
    const struct {
        const char *name;
        LOCTradeOffsetType offset;
        double price;
        int volume;
        // Added to now before the step is checked, so the times add up: the repeated close runs at
        // 300 ms and "window runs from the first" at 600 ms. That is past the 500 ms window of the
        // first close, though only 300 ms after its repeat, so a repeat does not extend the
        // window.
        qint64 advanceMs;
        bool duplicate;
    } steps[] = {
        {"first close", LOCTradeOffsetType_Close, 3500, 1, 0, false},
        {"same close 300 ms later", LOCTradeOffsetType_Close, 3500, 1, 300, true},
        {"other volume", LOCTradeOffsetType_Close, 3500, 2, 0, false},
        {"other offset", LOCTradeOffsetType_CloseToday, 3500, 1, 0, false},
        {"close today repeated", LOCTradeOffsetType_CloseToday, 3500, 1, 100, true},
        {"window runs from the first", LOCTradeOffsetType_Close, 3500, 1, 200, false},
        {"force close never", LOCTradeOffsetType_ForceClose, 3500, 1, 0, false},
        {"force close again", LOCTradeOffsetType_ForceClose, 3500, 1, 1, false},
        {"open", LOCTradeOffsetType_Open, 3500.00001, 1, 0, false},
        {"open, price within 0.0001", LOCTradeOffsetType_Open, 3500.00002, 1, 10, true},
    };
    QSignalSpy spy(&manager, &TraderDataManager::accountOrderDuplication);
    int duplicates = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        now += s.advanceMs;
        EXPECT_EQ(duplicate(s.offset, s.price, s.volume), s.duplicate);
        // The bool adds 1 for each expected duplicate, 3 over the whole table, and each must have
        // sent exactly one signal.
        duplicates += s.duplicate;
    }
    ASSERT_EQ(spy.count(), duplicates);
    EXPECT_EQ(spy.at(0).at(7).toInt(), 0);
    // Argument 8 is the order's place in its run, so the first repeat carries 2.
    EXPECT_EQ(spy.at(0).at(8).toInt(), 2);
    EXPECT_TRUE(spy.at(0).at(1).value<AccountModel>().password.isEmpty());

    // A window of 0 switches the guard off.
    risk.closeRepeatInterval = 0;
    // The clock has not moved since the last step and the same close passed 11 ms earlier, so a
    // window still at 500 would refuse even this first call.
    EXPECT_FALSE(duplicate(LOCTradeOffsetType_Close));
    EXPECT_FALSE(duplicate(LOCTradeOffsetType_Close));
    EXPECT_FALSE(manager.checkOrderDuplication(QStringLiteral("404"), QStringLiteral("rb2601"),
                                               LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1, 1));
}

TEST_F(RiskTest, RepeatRunsCountUpAndRestartAfterTheWindow)
{
    risk.openRepeatInterval = 500;
    QList<int> counts;
    QSignalSpy spy(&manager, &TraderDataManager::accountOrderDuplication);
    // The five tests run at 0, 200, 400, 600 and 800 ms. The one at 600 lies outside the 500 ms
    // window opened at 0, so it passes and opens a new run, in which the one at 800 is second. A
    // pass sends no signal, which is why 1 is noted by hand.
    for (int i = 0; i < 5; ++i) {
        if (duplicate(LOCTradeOffsetType_Open))
            counts << spy.last().at(8).toInt();
        else
            counts << 1;
        now += 200;
    }
    EXPECT_EQ(counts, (QList<int>{1, 2, 3, 1, 2}));
}

// A duplicate says when the order it repeats, the first of its run, was
// tested; a pass leaves the answer as it was.
TEST_F(RiskTest, ADuplicateSaysWhenTheOrderItRepeatsWasTested)
{
    risk.openRepeatInterval = 500;
    const qint64 start = now;
    const struct
    {
        qint64 at;
        bool duplicate;
        qint64 repeatedSince;
    } cases[] = {
        {start, false, -1},
        {start + 200, true, start},
        {start + 400, true, start},
        // The window has passed: a new run begins.
        {start + 600, false, -1},
        {start + 700, true, start + 600},
    };
    for (const auto &c : cases) {
        now = c.at;
        // Preset to a value no test time has, so that a pass which wrote to it would be noticed.
        // On a duplicate it holds the start of the run: the test at start + 400 still reports
        // start, not start + 200.
        qint64 since = -1;
        EXPECT_EQ(manager.checkOrderDuplication(id, QStringLiteral("rb2601"), LOCTradeDirectionType_Buy,
                                                LOCTradeOffsetType_Open, 3500.0, 1, &since),
                  c.duplicate)
            << c.at - start;
        EXPECT_EQ(since, c.repeatedSince) << c.at - start;
    }
}

TEST_F(RiskTest, CancelGuardResetsWhenTheAccountGoesOffline)
{
    risk.cancelRepeatInterval = 1000;
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    QSignalSpy spy(&manager, &TraderDataManager::accountOrderCancelDuplication);
    EXPECT_FALSE(manager.checkOrderCancelDuplication(id, QStringLiteral("k1")));
    now += 400;
    EXPECT_TRUE(manager.checkOrderCancelDuplication(id, QStringLiteral("k1")));
    // Each order key has its own window, so k2 passes although k1 was just refused.
    EXPECT_FALSE(manager.checkOrderCancelDuplication(id, QStringLiteral("k2")));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(3).toInt(), 2);
    // ConnectError counts as going offline just like Disconnected. The clock stands still here, so
    // k1 would still be inside its 1000 ms window if the guard had been kept.
    manager.slotLOCTraderStatusChanged(id, TraderStatus_ConnectError);
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    EXPECT_FALSE(manager.checkOrderCancelDuplication(id, QStringLiteral("k1")));
    // Exactly one window length later the cancel passes, so the end of the window is not part of
    // it.
    now += 1000;
    EXPECT_FALSE(manager.checkOrderCancelDuplication(id, QStringLiteral("k1")));
    EXPECT_FALSE(manager.checkOrderCancelDuplication(QStringLiteral("404"), QStringLiteral("k1")));
}

// The engines test their orders on their own threads; the verdicts' signals
// are emitted there, where a receiver connected directly hears them before
// the test returns.
TEST_F(RiskTest, VerdictsAreToldOnTheCallersThread)
{
    risk.closeRepeatInterval = 500;
    risk.cancelRepeatInterval = 500;
    QStringList heard;
    const auto record = [&](const char *what) {
        heard << QStringLiteral("%1:%2").arg(QLatin1String(what),
                                             QThread::currentThread() == qApp->thread() ? QStringLiteral("gui")
                                                                                        : QStringLiteral("caller"));
    };
    // The direct connection makes the slot run in the emitting thread. The receiver is the manager
    // itself, which lives on the main thread, so a default connection would queue the call for an
    // event loop that this test never runs, and heard would stay empty.
    QObject::connect(&manager, &TraderDataManager::accountOrderJudgement, &manager,
                     [&](QString, AccountModel, TraderDataManager::OrderTestThresholdResult,
                         TraderDataManager::OrderTestProcessingResult) { record("judgement"); },
                     Qt::DirectConnection);
    QObject::connect(&manager, &TraderDataManager::accountOrderDuplication, &manager,
                     [&](QString, AccountModel, QString, LOCTradeDirectionType, LOCTradeOffsetType, double, int, int,
                         int) { record("duplicate"); },
                     Qt::DirectConnection);
    QObject::connect(&manager, &TraderDataManager::accountOrderCancelDuplication, &manager,
                     [&](QString, AccountModel, QString, int) { record("cancel"); }, Qt::DirectConnection);
    std::thread engine([&] {
        manager.orderTest(id);
        duplicate(LOCTradeOffsetType_Close);
        duplicate(LOCTradeOffsetType_Close);
        manager.checkOrderCancelDuplication(id, QStringLiteral("k1"));
        manager.checkOrderCancelDuplication(id, QStringLiteral("k1"));
    });
    // Joining before the comparison ensures that all writes to heard are done, so the list needs
    // no lock. Only three entries are expected, since the first close and the first cancel pass
    // without a signal.
    engine.join();
    EXPECT_EQ(heard, (QStringList{"judgement:caller", "duplicate:caller", "cancel:caller"}));
}
