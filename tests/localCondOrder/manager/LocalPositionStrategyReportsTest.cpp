#include "RollOverFixture.h"

#include "support/ThreadHold.h"
#include "support/UserTextCapture.h"
#include "util/LogManager.h"

// What the roll-over makes of the reports of its orders when the broker
// repeats them or replays older ones (as after a login whose replay of the
// day comes behind its lists), and how its refusal counters count.
class LocalPositionStrategyReportsTest : public RollOverFixture
{
protected:
    struct Report
    {
        LOCTradeOrderStatusType status;
        int traded;
    };

    // The report as the trader data hands it to its listeners, whatever its
    // own book made of it: the engine must stand on its own.
    void report(const FakeOrderPort::Request &sent, const Report &what, bool numbered = true)
    {
        LOCOrderModel order = orderOf(sent);
        order.tradeId = sent.tradeId;
        order.status = what.status;
        order.volumeTraded = what.traded;
        order.volumeRemaining = sent.volume - what.traded;
        if (numbered)
            order.orderSysId = QStringLiteral("  %1").arg(sent.orderRef);
        std::optional<TraderData> account = traderData.findTraderDataByID(sent.tradeId);
        ASSERT_TRUE(account);
        engine->orderChanged(&*account, {order}, TraderDataManagerTypes::OrderChangeType_Update);
        drain();
    }

    // A roll-over of 4 lots, a slice of 3 now and one 10 s later, whose
    // first close went out; with openLeg that close filled and its open went
    // out. Its id, and the latest order sent (that close, or the open).
    void firstSliceOut(bool openLeg, int *id, FakeOrderPort::Request *latest)
    {
        *id = add(direct(4, 3, 10)).id;
        quoteBoth();
        tick();
        ASSERT_EQ(inserts().size(), 1u);
        if (openLeg) {
            report(inserts().back(), {LOCTradeOrderStatusType_AllTraded, 3});
            ASSERT_EQ(inserts().size(), 2u);
        }
        *latest = inserts().back();
    }

    // The order is cancelled after traded lots: by the broker (an order
    // update), or by the client, whose order list lacked it (an order
    // action, as the unit tells its own end).
    void endCancelled(const FakeOrderPort::Request &sent, int traded, bool inferred)
    {
        LOCOrderModel order = orderOf(sent);
        order.tradeId = sent.tradeId;
        order.orderSysId = QStringLiteral("  %1").arg(sent.orderRef);
        order.status = LOCTradeOrderStatusType_Canceled;
        order.volumeTraded = traded;
        order.volumeRemaining = sent.volume - traded;
        order.endInferred = inferred;
        std::optional<TraderData> account = traderData.findTraderDataByID(sent.tradeId);
        ASSERT_TRUE(account);
        if (inferred)
            engine->orderAction(&*account, order);
        else
            engine->orderChanged(&*account, {order}, TraderDataManagerTypes::OrderChangeType_Update);
        drain();
    }

    // A close slice of 2 lots goes out and the link drops before the broker
    // said a word of it; the account logs in again on trading day `day`,
    // confirms its statement, and its login's list holds none of the
    // roll-over's orders. Returns the roll-over's id.
    int closeUnreportedAcrossALogin(int day)
    {
        const int id = add(direct(2, 2, 0)).id;
        quoteBoth();
        tick();
        EXPECT_EQ(volumes(inserts(), LOCTradeOffsetType_Close), std::vector<int>{2});
        monotonicMs += 1000;
        traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Disconnected);
        tradingDay = day;
        traderData.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
        traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("1"), LOCSettlementInfoConfirm(), false);
        traderData.slotLOCTraderOrderInit(QStringLiteral("1"), {});
        drain();
        monotonicMs += 1000;
        tick();
        return id;
    }

    std::vector<FakeOrderPort::Request> sentAfter(size_t count)
    {
        const std::vector<FakeOrderPort::Request> all = inserts();
        return std::vector<FakeOrderPort::Request>(all.begin() + std::min(count, all.size()), all.end());
    }

    static std::vector<int> volumes(const std::vector<FakeOrderPort::Request> &requests, LOCTradeOffsetType offset)
    {
        std::vector<int> found;
        for (const FakeOrderPort::Request &request : requests) {
            if ((request.offset == LOCTradeOffsetType_Open) == (offset == LOCTradeOffsetType_Open))
                found.push_back(request.volume);
        }
        return found;
    }
};

namespace {

constexpr LOCTradeOrderStatusType noTrade = LOCTradeOrderStatusType_NoTrade;
constexpr LOCTradeOrderStatusType partTraded = LOCTradeOrderStatusType_PartTraded;
constexpr LOCTradeOrderStatusType allTraded = LOCTradeOrderStatusType_AllTraded;
constexpr LOCTradeOrderStatusType canceled = LOCTradeOrderStatusType_Canceled;

} // namespace

// A close of 3 lots reported again and out of order: only its first final
// status opens and releases lots.
TEST_F(LocalPositionStrategyReportsTest, ReplayedCloseMovesItsLotsOnce)
{
    struct Case
    {
        const char *name;
        std::vector<Report> reports;
        std::vector<int> opens;
        int workingClose;
        // Close lots sent by the next tick.
        std::vector<int> closedNext;
    };
    const std::vector<Case> cases{
        {"cancelled, not traded, cancelled", {{canceled, 1}, {noTrade, 0}, {canceled, 1}}, {1}, 1, {2}},
        {"cancelled, part traded, part traded, cancelled",
         {{canceled, 1}, {partTraded, 1}, {partTraded, 1}, {canceled, 1}},
         {1},
         1,
         {2}},
        {"filled, part traded, filled", {{allTraded, 3}, {partTraded, 2}, {allTraded, 3}}, {3}, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port.clear();
        const int id = add(direct(3, 3, 0)).id;
        quoteBoth();
        tick();
        ASSERT_EQ(inserts().size(), 1u);
        const size_t before = 1;
        const FakeOrderPort::Request close = inserts().back();
        for (const Report &what : c.reports)
            report(close, what);
        EXPECT_EQ(volumes(sentAfter(before), LOCTradeOffsetType_Open), c.opens);
        EXPECT_EQ(model(id).workingCloseVolume, c.workingClose);
        const size_t beforeTick = inserts().size();
        tick();
        EXPECT_EQ(volumes(sentAfter(beforeTick), LOCTradeOffsetType_Close), c.closedNext);
        remove(id);
    }
}

// An open order reported again and out of order: its traded lots count once
// and its rest is chased once.
TEST_F(LocalPositionStrategyReportsTest, ReplayedOpenCountsItsLotsOnce)
{
    struct Case
    {
        const char *name;
        std::vector<Report> reports;
        int done;
        std::vector<int> chased;
    };
    const std::vector<Case> cases{
        {"cancelled, not traded, cancelled", {{canceled, 1}, {noTrade, 0}, {canceled, 1}}, 1, {2}},
        {"cancelled, part traded, cancelled", {{canceled, 2}, {partTraded, 1}, {canceled, 2}}, 2, {1}},
        {"filled, part traded, filled", {{allTraded, 3}, {partTraded, 1}, {allTraded, 3}}, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port.clear();
        const int id = add(direct(3, 3, 0)).id;
        quoteBoth();
        tick();
        report(inserts().back(), {allTraded, 3});
        ASSERT_EQ(inserts().size(), 2u);
        const FakeOrderPort::Request open = inserts().back();
        ASSERT_EQ(open.offset, LOCTradeOffsetType_Open);
        for (const Report &what : c.reports)
            report(open, what);
        EXPECT_EQ(model(id).doneVolume, c.done);
        EXPECT_EQ(volumes(sentAfter(2), LOCTradeOffsetType_Open), c.chased);
        remove(id);
    }
}

// A leg's refusals count in a row only: an order of the leg the broker took
// ends the row, so refusals scattered over a long roll-over never give its
// lots up; refusals in a row still do.
TEST_F(LocalPositionStrategyReportsTest, AnOrderTheBrokerTookEndsTheRowOfRefusals)
{
    struct Case
    {
        const char *name;
        // What the broker says of the order sent after two refusals.
        std::vector<Report> between;
        bool numbered;
        int refusalsAfter;
        PositionStrategyState state;
    };
    const std::vector<Case> cases{
        {"taken, cancelled untraded, two more refusals", {{noTrade, 0}, {canceled, 0}}, true, 2,
         PositionStrategyState_Running},
        {"refused as well", {{LOCTradeOrderStatusType_Error, 0}}, false, 0, PositionStrategyState_Stopped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port.clear();
        // maxChaseCount 2: the third refusal in a row gives the lots up.
        const int id = add(direct(2, 2, 0)).id;
        quoteBoth();
        port.insertAnswer = -1;
        tick();
        tick();
        port.insertAnswer = 0;
        tick();
        ASSERT_EQ(inserts().size(), 3u);
        const FakeOrderPort::Request close = inserts().back();
        for (const Report &what : c.between)
            report(close, what, c.numbered);
        port.insertAnswer = -1;
        for (int refusal = 0; refusal < c.refusalsAfter; ++refusal)
            tick();
        EXPECT_EQ(inserts().size(), 3u + size_t(c.refusalsAfter));
        EXPECT_EQ(model(id).state, c.state);
        remove(id);
    }
}

// A product in a break (not trading) makes a leg wait rather than refuse:
// an open leg due at the start of a break is opened after it, not given up
// with its lots closed in the old contract.
TEST_F(LocalPositionStrategyReportsTest, LegsWaitThroughABreak)
{
    struct Case
    {
        const char *name;
        bool openLeg;
    };
    for (const Case &c : {Case{"close leg", false}, Case{"open leg", true}}) {
        SCOPED_TRACE(c.name);
        port.clear();
        products.setProductTradeStatus(QStringLiteral("m"), 2);
        const int id = add(direct(2, 2, 0)).id;
        quoteBoth();
        if (c.openLeg) {
            tick();
            ASSERT_EQ(inserts().size(), 1u);
            products.setProductTradeStatus(QStringLiteral("m"), 3);
            report(inserts().back(), {allTraded, 2});
        } else {
            products.setProductTradeStatus(QStringLiteral("m"), 3);
        }
        const size_t before = inserts().size();
        // Longer than the chase limit would allow refusals.
        for (int round = 0; round < 5; ++round)
            tick();
        EXPECT_EQ(inserts().size(), before);
        EXPECT_EQ(model(id).state, PositionStrategyState_Running);
        EXPECT_TRUE(model(id).memo.isEmpty()) << model(id).memo.toStdString();

        products.setProductTradeStatus(QStringLiteral("m"), 2);
        tick();
        const std::vector<FakeOrderPort::Request> sent = sentAfter(before);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].offset, c.openLeg ? LOCTradeOffsetType_Open : LOCTradeOffsetType_Close);
        EXPECT_EQ(sent[0].volume, 2);
        remove(id);
    }
}

// A broker's refusal of a roll-over order, by its answer and by its return,
// is said once in the log view and shown on the roll-over's row until an
// order of the leg is taken again.
TEST_F(LocalPositionStrategyReportsTest, BrokerRefusalReachesTheRowAndTheLogViewOnce)
{
    UserTextCapture user;
    const int id = add(direct(2, 2, 0)).id;
    quoteBoth();
    tick();
    report(inserts().back(), {allTraded, 2});
    ASSERT_EQ(inserts().size(), 2u);
    const FakeOrderPort::Request open = inserts().back();
    LOCOrderModel refused = orderOf(open);
    refused.status = LOCTradeOrderStatusType_Error;
    for (const LOCRtnErrOrderType type : {LOCRtnErrOrderType_RspOrderInsert, LOCRtnErrOrderType_ErrRtnOrderInsert})
        traderData.slotLOCTraderOrderError("1", type, 31, QStringLiteral("资金不足"), refused);
    drain();
    const QString said = QStringLiteral("移仓报单错误：资金不足");
    EXPECT_EQ(model(id).memo, said);
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：拒单之后"));
    ASSERT_EQ(user.shown(QStringLiteral("测试：拒单之后"), 1), 1);
    EXPECT_EQ(user.shown(said), 1);

    tick();
    ASSERT_EQ(inserts().size(), 3u);
    report(inserts().back(), {noTrade, 0});
    EXPECT_TRUE(model(id).memo.isEmpty()) << model(id).memo.toStdString();
}

// Of the same trading day, the login's list holds every order the broker
// got: the close it lacks never got there and is sent again.
TEST_F(LocalPositionStrategyReportsTest, UnreportedCloseMissingFromTheSameDaysListIsSentAgain)
{
    const int id = closeUnreportedAcrossALogin(20240103);
    EXPECT_EQ(volumes(inserts(), LOCTradeOffsetType_Close), (std::vector<int>{2, 2}));
    EXPECT_EQ(model(id).state, PositionStrategyState_Running) << model(id).memo.toStdString();
}

// A list of the next trading day says nothing of an order sent the day
// before: it may have traded at the close. It is not sent again; its lots
// are given up, and the roll-over pauses with the reason on its row and in
// the log view until the trader has looked.
TEST_F(LocalPositionStrategyReportsTest, UnreportedCloseMissingFromTheNextDaysListIsNotSentAgain)
{
    UserTextCapture user;
    const int id = closeUnreportedAcrossALogin(20240104);
    EXPECT_EQ(volumes(inserts(), LOCTradeOffsetType_Close), std::vector<int>{2});
    const PositionStrategyModel paused = model(id);
    EXPECT_EQ(paused.state, PositionStrategyState_Paused);
    const QString said = QStringLiteral("移仓单%1上次报单%2的结果无法确认（不在新交易日的委托中），2手不再报单，"
                                        "移仓已暂停，请检查账户委托和持仓")
                             .arg(id)
                             .arg(inserts().front().orderRef);
    EXPECT_EQ(paused.memo, said);
    EXPECT_EQ(user.shown(said, 1), 1);

    // Resumed, it sends nothing more for those lots and ends stopped, never
    // completed.
    pause(id, false);
    tick();
    EXPECT_EQ(inserts().size(), 1u);
    EXPECT_EQ(model(id).state, PositionStrategyState_Stopped);
    EXPECT_EQ(model(id).doneVolume, 0);
}

// An order is chased, or its lots closed again, only once the broker told it
// was cancelled. The client's own end of an order its order list lacked (an
// order action, as the unit tells it) may be a list that was behind: the
// order may still work in the market. Its fills count (a close's are opened
// at the resume); its untraded lots are given up, neither chased nor closed
// again by a later slice, and the roll-over pauses with the order and its
// lots on its row and in the log view. Resumed, it rolls the lots it has not
// sent yet and ends stopped, never completed.
TEST_F(LocalPositionStrategyReportsTest, OnlyACancelTheBrokerToldIsChasedOrClosedAgain)
{
    struct Case
    {
        const char *name;
        bool openLeg;
        int traded;
        bool inferred;
        // Sent at the end, open and close lots.
        std::vector<int> opens;
        std::vector<int> closes;
        // Sent at the next slice time (after the resume when paused).
        std::vector<int> opensNext;
        std::vector<int> closesNext;
    };
    const std::vector<Case> cases{
        {"open cancelled", true, 0, false, {3}, {}, {}, {1}},
        {"open cancelled, 1 traded", true, 1, false, {2}, {}, {}, {1}},
        {"open ended by the client", true, 0, true, {}, {}, {}, {1}},
        {"open ended by the client, 1 traded", true, 1, true, {}, {}, {}, {1}},
        {"close cancelled, 1 traded", false, 1, false, {1}, {}, {}, {3}},
        {"close ended by the client", false, 0, true, {}, {}, {}, {1}},
        {"close ended by the client, 1 traded", false, 1, true, {}, {}, {1}, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port.clear();
        UserTextCapture user;
        int id = 0;
        FakeOrderPort::Request ended;
        firstSliceOut(c.openLeg, &id, &ended);
        ASSERT_FALSE(HasFatalFailure());
        const size_t before = inserts().size();
        endCancelled(ended, c.traded, c.inferred);
        EXPECT_EQ(volumes(sentAfter(before), LOCTradeOffsetType_Open), c.opens);
        EXPECT_EQ(volumes(sentAfter(before), LOCTradeOffsetType_Close), c.closes);
        EXPECT_EQ(model(id).doneVolume, c.openLeg ? c.traded : 0);
        const QString said = QStringLiteral("移仓单%1的报单%2（未成交%3手）已不在柜台的报单列表中，未见柜台撤单，"
                                            "可能仍在市场中，不再重新报单，移仓已暂停，请检查账户委托和持仓")
                                 .arg(id)
                                 .arg(ended.orderRef)
                                 .arg(ended.volume - c.traded);
        if (c.inferred) {
            EXPECT_EQ(model(id).state, PositionStrategyState_Paused);
            EXPECT_EQ(model(id).memo, said);
            EXPECT_EQ(user.shown(said, 1), 1);
            // Resumed, it registers its quotes anew, which the market
            // answers.
            pause(id, false);
            quoteBoth();
        } else {
            EXPECT_EQ(model(id).state, PositionStrategyState_Running);
            EXPECT_TRUE(model(id).memo.isEmpty()) << model(id).memo.toStdString();
        }
        const size_t beforeNext = inserts().size();
        monotonicMs += 11000;
        tick();
        EXPECT_EQ(volumes(sentAfter(beforeNext), LOCTradeOffsetType_Open), c.opensNext);
        EXPECT_EQ(volumes(sentAfter(beforeNext), LOCTradeOffsetType_Close), c.closesNext);
        if (c.inferred) {
            // Every order sent since fills, a close's open with it.
            for (size_t filled = beforeNext; filled < inserts().size(); ++filled)
                report(inserts().at(filled), {allTraded, inserts().at(filled).volume});
            tick();
            EXPECT_EQ(model(id).state, PositionStrategyState_Stopped);
            EXPECT_EQ(model(id).doneVolume, c.traded + 1);
        }
        remove(id);
    }
}

// The broker's later word of an order whose end the client inferred: the
// lots it tells traded count (an open's as rolled, a close's opened once the
// trader resumes) and are no longer given up, said in the log view; nothing
// is chased or closed again. An end the broker told takes no later report.
TEST_F(LocalPositionStrategyReportsTest, TheBrokersLaterWordOfAnEndTheClientInferredCountsOnlyItsFills)
{
    struct Case
    {
        const char *name;
        bool openLeg;
        bool inferred;
        // Rolled by the later report.
        int moreDone;
        // Opens sent at the next slice time, after the resume when paused.
        std::vector<int> opensNext;
        // The roll-over ends completed once they fill.
        bool completes;
    };
    const std::vector<Case> cases{
        {"open ended by the client, then all traded", true, true, 2, {}, true},
        {"close ended by the client, then all traded", false, true, 0, {3}, true},
        {"open cancelled by the broker, then a late all traded", true, false, 0, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port.clear();
        UserTextCapture user;
        int id = 0;
        FakeOrderPort::Request ended;
        firstSliceOut(c.openLeg, &id, &ended);
        ASSERT_FALSE(HasFatalFailure());
        endCancelled(ended, 1, c.inferred);
        const int done = model(id).doneVolume;
        const size_t before = inserts().size();

        report(ended, {allTraded, 3});
        EXPECT_EQ(model(id).doneVolume - done, c.moreDone);
        EXPECT_EQ(inserts().size(), before);
        const QString said = QStringLiteral("移仓单%1的报单%2曾不在柜台的报单列表中，柜台现报告其又成交2手").arg(id).arg(ended.orderRef);
        EXPECT_EQ(user.shown(said, c.inferred ? 1 : 0), c.inferred ? 1 : 0);
        // A repeat of the report counts nothing twice.
        report(ended, {allTraded, 3});
        EXPECT_EQ(model(id).doneVolume - done, c.moreDone);

        if (c.inferred) {
            pause(id, false);
            quoteBoth();
            const size_t beforeNext = inserts().size();
            monotonicMs += 11000;
            tick();
            EXPECT_EQ(volumes(sentAfter(beforeNext), LOCTradeOffsetType_Open), c.opensNext);
            for (size_t filled = beforeNext; filled < inserts().size(); ++filled)
                report(inserts().at(filled), {allTraded, inserts().at(filled).volume});
            tick();
            for (size_t filled = beforeNext; filled < inserts().size(); ++filled)
                report(inserts().at(filled), {allTraded, inserts().at(filled).volume});
            tick();
            EXPECT_EQ(model(id).state, c.completes ? PositionStrategyState_Completed : PositionStrategyState_Stopped)
                << model(id).state;
        }
        remove(id);
    }
}

// An open order working past the chase's wait is cancelled to be chased;
// one the client had ended by inference, told working again by the broker,
// is not: it is the trader's to look at.
TEST_F(LocalPositionStrategyReportsTest, AnOpenTheClientEndedIsNotChasedWhenTheBrokerTellsItWorking)
{
    for (const bool inferred : {false, true}) {
        SCOPED_TRACE(inferred ? "ended by the client, told working again" : "working all along");
        port.clear();
        int id = 0;
        FakeOrderPort::Request open;
        firstSliceOut(true, &id, &open);
        ASSERT_FALSE(HasFatalFailure());
        report(open, {LOCTradeOrderStatusType_NoTrade, 0});
        if (inferred) {
            endCancelled(open, 0, true);
            report(open, {partTraded, 1});
            pause(id, false);
            quoteBoth();
        }
        monotonicMs += RollOverOrders::chaseAfterMs + 1000;
        tick();
        EXPECT_EQ(cancels().size(), inferred ? 0u : 1u);
        remove(id);
    }
}

// The trader data's reports reach the roll-over engine without the GUI
// thread waiting for it: with the engine's thread held (as inside a long
// wait), the fill of the first close, an error of another order and a fill
// are handed over at once, and handled in their order once it is free: the
// open leg of the filled close goes out.
TEST_F(LocalPositionStrategyReportsTest, ReportsReachABusyEngineWithoutTheGuiThreadWaiting)
{
    int id = 0;
    FakeOrderPort::Request close;
    ASSERT_NO_FATAL_FAILURE(firstSliceOut(false, &id, &close));
    LOCOrderModel filled = orderOf(close);
    filled.tradeId = close.tradeId;
    filled.orderSysId = QStringLiteral("  %1").arg(close.orderRef);
    filled.status = LOCTradeOrderStatusType_AllTraded;
    filled.volumeTraded = close.volume;
    filled.volumeRemaining = 0;
    LOCTradeModel fill;
    fill.instrumentId = filled.instrumentId;
    fill.direction = filled.direction;
    fill.offset = filled.offset;
    fill.orderKey = filled.orderKey;
    fill.price = 3500;
    fill.volume = close.volume;
    std::optional<TraderData> account = traderData.findTraderDataByID(close.tradeId);
    ASSERT_TRUE(account);
    {
        ThreadHold hold(engine.get());
        engine->orderChanged(&*account, {filled}, TraderDataManagerTypes::OrderChangeType_Update);
        engine->orderError(&*account, TradeOrderErrorSourceType(), 31, QStringLiteral("资金不足"), LOCOrderModel());
        engine->tradeChanged(&*account, {fill}, TraderDataManagerTypes::TradeChangeType_Add);
        EXPECT_FALSE(hold.timedOut());
        EXPECT_EQ(inserts().size(), 1u);
    }
    drain();
    ASSERT_EQ(inserts().size(), 2u);
    EXPECT_EQ(inserts().back().offset, LOCTradeOffsetType_Open);
}
