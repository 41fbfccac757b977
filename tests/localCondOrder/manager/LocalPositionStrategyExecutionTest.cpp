/*
 * Runs roll-overs, which close lots in one contract and open them in another, against a fake order
 * port and checks which orders and cancels come out of them. A test adds a model, feeds quotes,
 * lets the engine tick and then plays the broker by reporting a recorded request as accepted,
 * filled or cancelled. Direct roll-overs send their close slices on ticks, while basis roll-overs
 * react to the quotes themselves. A traded close leads to an open of the same lots, which is
 * chased if it stays untraded. Time moves only where a test advances monotonicMs, and drain()
 * comes before the effects of a fill or cancel are read.
 */
#include "RollOverFixture.h"

#include <cmath>

using LocalPositionStrategyExecutionTest = RollOverFixture;

namespace {

// Keeps the order of sending, so comparing the result checks the sequence of the slices as well as
// their sizes.
std::vector<int> volumesOf(const std::vector<FakeOrderPort::Request> &requests)
{
    std::vector<int> volumes;
    for (const FakeOrderPort::Request &request : requests)
        volumes.push_back(request.volume);
    return volumes;
}

} // namespace

TEST_F(LocalPositionStrategyExecutionTest, DirectSlicesWithoutIntervalGoInOneTick)
{
    // 10 lots, at most 3 per order, no interval: the slices are 3 + 3 + 3 + 1.
    add(direct(10, 3, 0));
    // Before the first quote of the new registration nothing can be priced.
    tick();
    EXPECT_TRUE(inserts().empty());
    EXPECT_GE(log.count(QStringLiteral("无法找到ID为:m2405 的合约的行情，无法执行报单")), 1);

    quoteBoth();
    tick();
    const std::vector<FakeOrderPort::Request> sent = inserts();
    EXPECT_EQ(volumesOf(sent), (std::vector<int>{3, 3, 3, 1}));
    for (const FakeOrderPort::Request &request : sent) {
        EXPECT_EQ(request.target, "m2405");
        EXPECT_EQ(request.direction, LOCTradeDirectionType_Sell);
        EXPECT_EQ(request.offset, LOCTradeOffsetType_Close);
        EXPECT_DOUBLE_EQ(request.price, 3000.0);
        EXPECT_EQ(request.priceType, LOCTradeOrderPriceType_LimitPrice);
    }
    // All 10 lots now count as being closed, which leaves nothing for the next tick to send: the
    // total stays at 4 orders.
    EXPECT_EQ(model(0).workingCloseVolume, 10);
    tick();
    EXPECT_EQ(inserts().size(), 4u);
}

TEST_F(LocalPositionStrategyExecutionTest, DirectSlicesArePacedByTheInterval)
{
    // The same 3 + 3 + 3 + 1 split, now with 5 seconds between the slices.
    add(direct(10, 3, 5));
    quoteBoth();
    struct Step
    {
        qint64 advanceMs;
        size_t expectedOrders;
    };
    // The interval has to be exceeded, not just reached: after 4000 and 5000 ms there is still one
    // order, at 5001 ms comes the second. The last step finds all 10 lots sent and adds nothing.
    const std::vector<Step> steps = {{0, 1}, {4000, 1}, {1000, 1}, {1, 2}, {5001, 3}, {5001, 4}, {5001, 4}};
    for (const Step &step : steps) {
        monotonicMs += step.advanceMs;
        tick();
        EXPECT_EQ(inserts().size(), step.expectedOrders) << "after " << monotonicMs.load();
    }
    EXPECT_EQ(volumesOf(inserts()), (std::vector<int>{3, 3, 3, 1}));
}

TEST_F(LocalPositionStrategyExecutionTest, BasisTriggerWithTolerance)
{
    struct Case
    {
        const char *name;
        // '0' is a long position, closed by selling; '1' is a short one, closed by buying.
        char direction;
        // Tells which contract is closed: m2405 when true, m2409 when false.
        bool nearToFar;
        // Prices of the near and the far contract (bid = ask).
        float near;
        float far;
        // A long going near to far and a short going far to near need a basis of at least 20; the
        // other two combinations need one of at most 20. The first case gives 30 - 10.00005 =
        // 19.99995, just short of 20 but within the tolerance, while 29.9 - 10 = 19.9 is outside
        // it.
        bool triggers;
    };
    // Entrusted basis 20 (near minus far).
    const std::vector<Case> cases = {
        {"long near to far, at basis within tolerance", '0', true, 30.0f, 10.00005f, true},
        {"long near to far, above", '0', true, 31.0f, 10.0f, true},
        {"long near to far, below", '0', true, 29.9f, 10.0f, false},
        {"long far to near, below", '0', false, 29.0f, 10.0f, true},
        {"long far to near, above", '0', false, 31.0f, 10.0f, false},
        {"short far to near, above", '1', false, 31.0f, 10.0f, true},
        {"short far to near, at", '1', false, 30.0f, 10.0f, true},
        {"short far to near, below", '1', false, 29.0f, 10.0f, false},
        {"short near to far, below", '1', true, 29.0f, 10.0f, true},
        {"short near to far, above", '1', true, 31.0f, 10.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the previous case, so the size checked below counts this case
        // alone.
        port.clear();
        const int id = add(byBasis(20.0, c.direction, c.nearToFar)).id;
        push("m2405", c.near, c.near, c.near);
        push("m2409", c.far, c.far, c.far);
        // There is no tick in between: the arrival of the quotes alone has to send the close.
        const std::vector<FakeOrderPort::Request> sent = inserts();
        EXPECT_EQ(sent.size(), c.triggers ? 1u : 0u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0].target, c.nearToFar ? "m2405" : "m2409");
            EXPECT_EQ(sent[0].direction, c.direction == '0' ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy);
        }
        // Without this the roll-over would stay registered and could answer the quotes of the next
        // case.
        remove(id);
    }
}

TEST_F(LocalPositionStrategyExecutionTest, BasisOutOfReachCancelsWorkingCloseOrders)
{
    // Two lots in slices of one: the first order leaves a lot unsent, so the roll-over still has
    // business with the basis when it falls back.
    PositionStrategyModel rollOver = byBasis(20.0, '0', true, 2);
    rollOver.maxVolumePerOrder = 1;
    add(rollOver);
    push("m2405", 31, 31, 31);
    push("m2409", 10, 10, 10);
    ASSERT_EQ(inserts().size(), 1u);
    accepted(inserts()[0]);
    // The basis drops from 21 to 29.9 - 10 = 19.9, below the 20 a long near to far needs, so the
    // close still working has to be pulled.
    push("m2405", 29.9f, 29.9f, 29.9f);
    ASSERT_EQ(cancels().size(), 1u);
    EXPECT_EQ(cancels()[0].target, keyOf(inserts()[0]));
    EXPECT_EQ(cancels()[0].tradeId, "1");
    // The broker has not confirmed the first cancel, so the order still counts as working and the
    // next quote out of reach asks again.
    push("m2405", 29.8f, 29.8f, 29.8f);
    EXPECT_EQ(cancels().size(), 2u);
}

TEST_F(LocalPositionStrategyExecutionTest, FullySentRollOverLeavesTheQuoteToTheOthers)
{
    // Two identical roll-overs compete for the same quotes; one suitable quote serves just one of
    // them.
    const int first = add(byBasis(20.0)).id;
    const int second = add(byBasis(20.0)).id;
    push("m2409", 10, 10, 10);
    push("m2405", 31, 31, 31);
    ASSERT_EQ(inserts().size(), 1u);
    EXPECT_EQ(model(first).workingCloseVolume, 1);
    // The same prices once more: the first roll-over has its single lot out and must not use up
    // this quote, or the second would never get its turn.
    push("m2405", 31, 31, 31);
    ASSERT_EQ(inserts().size(), 2u);
    EXPECT_EQ(model(second).workingCloseVolume, 1);
}

TEST_F(LocalPositionStrategyExecutionTest, CloseFillOpensChasesAndCompletes)
{
    add(direct(3, 3, 0));
    quoteBoth();
    tick();
    ASSERT_EQ(inserts().size(), 1u);
    filled(inserts()[0]);
    drain();
    // The open follows from the report of the fill alone, without another tick.
    ASSERT_EQ(inserts().size(), 2u);
    FakeOrderPort::Request open = inserts()[1];
    EXPECT_EQ(open.target, "m2409");
    // The opposite side of the close: a long position is sold in the old contract and bought again
    // in the new one.
    EXPECT_EQ(open.direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(open.offset, LOCTradeOffsetType_Open);
    EXPECT_EQ(open.volume, 3);
    EXPECT_DOUBLE_EQ(open.price, 2981.0 + 2.0);
    EXPECT_EQ(log.count(QStringLiteral("移仓换月单报单：%1 ; m2409 2983 买 开仓 3 手 触发次数：1 ").arg(open.orderRef)),
              1);

    // Working for more than 3 s: cancelled at every tick until it goes.
    accepted(open);
    monotonicMs += 3000;
    tick();
    // At exactly 3000 ms the order may still work; the limit is passed at 3001 ms.
    EXPECT_TRUE(cancels().empty());
    monotonicMs += 1;
    tick();
    tick();
    ASSERT_EQ(cancels().size(), 2u);
    EXPECT_EQ(cancels()[0].target, keyOf(open));

    // One lot traded, two sent again two ticks beyond the new counter price.
    push("m2409", 2990, 2990, 2991);
    // The traded lot counts as done and only the other 2 of the 3 are chased.
    finished(open, LOCTradeOrderStatusType_Canceled, 1);
    drain();
    ASSERT_EQ(inserts().size(), 3u);
    const FakeOrderPort::Request chased = inserts()[2];
    EXPECT_EQ(chased.volume, 2);
    EXPECT_DOUBLE_EQ(chased.price, 2993.0);
    EXPECT_EQ(model(0).doneVolume, 1);

    filled(chased);
    drain();
    EXPECT_EQ(model(0).doneVolume, 3);
    tick();
    EXPECT_EQ(model(0).state, PositionStrategyState_Completed);
    // A completed roll-over needs no more quotes, so both contracts are given back.
    EXPECT_EQ(registered().back().removed, (QStringList{"m2405", "m2409"}));
}

TEST_F(LocalPositionStrategyExecutionTest, ChaseLimitGivesUpWithoutCompleting)
{
    PositionStrategyModel rollOver = direct(3, 3, 0);
    // The first open already counts as attempt 1, so with a limit of 1 its cancelled rest is not
    // sent again.
    rollOver.maxChaseCount = 1;
    add(rollOver);
    quoteBoth();
    tick();
    filled(inserts()[0]);
    drain();
    const FakeOrderPort::Request open = inserts()[1];
    finished(open, LOCTradeOrderStatusType_Canceled, 1);
    drain();
    EXPECT_EQ(inserts().size(), 2u);
    EXPECT_EQ(log.count(QStringLiteral("移仓超过最大追单次数，无法执行报单")), 1);
    tick();
    const PositionStrategyModel ended = model(0);
    EXPECT_EQ(ended.memo, QStringLiteral("有开仓单超过最大追单次数，无法继续追单"));
    // The lot traded before the cancel stays counted, though the roll-over ends with 1 of 3 lots
    // rolled.
    EXPECT_EQ(ended.doneVolume, 1);
    EXPECT_EQ(ended.state, PositionStrategyState_Stopped);
    // Looks through the whole history of updates, because a Completed shown for a moment would be
    // missed by checking the final state alone.
    for (const PositionStrategyModel &shown : updates())
        EXPECT_NE(shown.state, PositionStrategyState_Completed);
}

TEST_F(LocalPositionStrategyExecutionTest, CancelledCloseOpensItsTradedLotsAndReleasesTheRest)
{
    add(direct(5, 5, 0));
    quoteBoth();
    tick();
    finished(inserts()[0], LOCTradeOrderStatusType_Canceled, 2);
    drain();
    ASSERT_EQ(inserts().size(), 2u);
    EXPECT_EQ(inserts()[1].offset, LOCTradeOffsetType_Open);
    EXPECT_EQ(inserts()[1].volume, 2);
    // The figure covers lots working or already traded: it falls from 5 to 2, and the 3 released
    // lots are free to be closed again by the next tick.
    EXPECT_EQ(model(0).workingCloseVolume, 2);
    tick();
    ASSERT_EQ(inserts().size(), 3u);
    EXPECT_EQ(inserts()[2].offset, LOCTradeOffsetType_Close);
    EXPECT_EQ(inserts()[2].volume, 3);
}

TEST_F(LocalPositionStrategyExecutionTest, ShfeClosesTodayFirstThenYesterday)
{
    LOCInvestorPositionModel held;
    held.instrumentId = "rb2405";
    // 2 lots of today and 5 of yesterday: closing 5 with today first takes 2 + 3. The two kinds
    // need different offsets, so a single slice becomes two orders.
    held.direction = LOCTradeDirectionType_Buy;
    held.todayVolume = 2;
    held.yesterdayVolume = 5;
    held.position = 7;
    traderData.slotLOCTraderPositionInit("1", {held});
    PositionStrategyModel rollOver = direct(5, 5, 0);
    rollOver.closeInstrumentId = "rb2405";
    rollOver.openInstrumentId = "rb2409";
    rollOver.closeTodayFirst = true;
    add(rollOver);
    push("rb2405", 3900, 3900, 3901);
    push("rb2409", 3950, 3950, 3951);
    tick();
    const std::vector<FakeOrderPort::Request> sent = inserts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].offset, LOCTradeOffsetType_CloseToday);
    EXPECT_EQ(sent[0].volume, 2);
    EXPECT_EQ(sent[1].offset, LOCTradeOffsetType_CloseYesterday);
    EXPECT_EQ(sent[1].volume, 3);
    EXPECT_EQ(model(0).workingCloseVolume, 5);
    EXPECT_EQ(log.count(QStringLiteral("移仓换月报单：%1 ; rb2405 3900 卖 平今 2 手 触发次数：0 账号：acc1 ")
                            .arg(sent[0].orderRef)),
              1);
}

TEST_F(LocalPositionStrategyExecutionTest, RepeatedFinalStatusChangesNothing)
{
    add(direct(3, 3, 0));
    quoteBoth();
    tick();
    filled(inserts()[0]);
    // The same final status again, before the first has been drained. Were it acted on twice, a
    // second open of 3 lots would follow and the total would be 3 orders.
    update(inserts()[0], LOCTradeOrderStatusType_AllTraded, 3);
    drain();
    EXPECT_EQ(inserts().size(), 2u);
}

TEST_F(LocalPositionStrategyExecutionTest, CloseFilledWhilePausedOpensOnResume)
{
    add(direct(3, 3, 0));
    quoteBoth();
    tick();
    pause(0, true);
    filled(inserts()[0]);
    drain();
    // The fill is taken in during the pause, but the open it calls for is held back until the
    // resume.
    EXPECT_EQ(inserts().size(), 1u);
    pause(0, false);
    // The quotes registered again arrive; the next tick opens.
    quoteBoth();
    tick();
    ASSERT_EQ(inserts().size(), 2u);
    EXPECT_EQ(inserts()[1].offset, LOCTradeOffsetType_Open);
    EXPECT_EQ(inserts()[1].volume, 3);
}

TEST_F(LocalPositionStrategyExecutionTest, DeletedWhilePausedSaysWhatItLeftUnopened)
{
    add(direct(3, 3, 0));
    quoteBoth();
    tick();
    pause(0, true);
    finished(inserts()[0], LOCTradeOrderStatusType_Canceled, 2);
    drain();
    // The 2 traded lots are closed in the old contract and were not opened in the new one.
    // Deleting sends no order for them, so the log has to name the gap.
    remove(0);
    EXPECT_EQ(log.count(QStringLiteral("移仓单0已删除：平仓成交的2手未在合约 m2409 开仓")), 1);
    EXPECT_EQ(inserts().size(), 1u);
}

TEST_F(LocalPositionStrategyExecutionTest, RefusedLegsAreRetriedUpToTheChaseLimitThenStop)
{
    struct Case
    {
        const char *name;
        // Whether the close is filled before the refusals begin.
        bool openLeg;
    };
    for (const Case &c : {Case{"close slice", false}, Case{"open leg", true}}) {
        SCOPED_TRACE(c.name);
        port.clear();
        const int id = add(direct(2, 2, 0)).id;
        quoteBoth();
        if (c.openLeg) {
            tick();
            // Set only after the close went out, so that the refusals hit the open leg and not the
            // close.
            port.insertAnswer = -1;
            filled(inserts().back());
        } else {
            port.insertAnswer = -1;
            tick();
        }
        drain();
        // Refused requests are recorded too, so this already includes the first refused attempt: 1
        // order for the close slice, 2 for the open leg.
        const size_t first = inserts().size();
        // maxChaseCount 2: two retries, one per tick, then given up.
        for (int round = 0; round < 4; ++round)
            tick();
        EXPECT_EQ(inserts().size(), first + 2);
        const PositionStrategyModel ended = model(id);
        EXPECT_EQ(ended.state, PositionStrategyState_Stopped);
        EXPECT_EQ(ended.memo, QStringLiteral("移仓换月时，下单时返回了服务器端错误，账户连接状态错误"));
        // Only opened lots count as done, so this stays 0 even where the close was filled.
        EXPECT_EQ(ended.doneVolume, 0);
        for (const PositionStrategyModel &shown : updates())
            EXPECT_NE(shown.state, PositionStrategyState_Completed);
    }
}

TEST_F(LocalPositionStrategyExecutionTest, BrokerRefusalOfAnOpenOrderIsRetried)
{
    add(direct(2, 2, 0));
    quoteBoth();
    tick();
    filled(inserts()[0]);
    drain();
    const FakeOrderPort::Request open = inserts()[1];
    accepted(open);
    // Carries the key and reference of the working open, which tie the error to that order.
    LOCOrderModel refused;
    refused.orderKey = keyOf(open);
    refused.orderRef = open.orderRef;
    refused.offset = LOCTradeOffsetType_Open;
    refused.volume = 2;
    refused.volumeRemaining = 2;
    traderData.slotLOCTraderOrderError("1", LOCRtnErrOrderType_RspOrderInsert, 31, QStringLiteral("资金不足"), refused);
    // One refusal reaches the client twice, as the answer to the request and as a return. It must
    // release the 2 lots once and lead to a single retry.
    traderData.slotLOCTraderOrderError("1", LOCRtnErrOrderType_ErrRtnOrderInsert, 31, QStringLiteral("资金不足"),
                                       refused);
    drain();
    EXPECT_EQ(model(0).workingOpenVolume, 0);
    EXPECT_EQ(model(0).state, PositionStrategyState_Running);
    tick();
    ASSERT_EQ(inserts().size(), 3u);
    EXPECT_EQ(inserts()[2].offset, LOCTradeOffsetType_Open);
    EXPECT_EQ(inserts()[2].volume, 2);
}

TEST_F(LocalPositionStrategyExecutionTest, FillsOfReportedOrdersMakeTheTradedBasis)
{
    add(direct(2, 2, 0));
    quoteBoth();
    tick();
    const FakeOrderPort::Request close = inserts()[0];
    // Not yet reported by an order update: not the roll-over's.
    fill(close, "t0", 3000, 2);
    drain();
    EXPECT_TRUE(model(0).fills.isEmpty());

    filled(close);
    // The order is now known from its report, so its fill is accepted; the earlier t0 stays
    // ignored, which leaves t1, t2 and t3.
    fill(close, "t1", 3000, 2);
    drain();
    const FakeOrderPort::Request open = inserts()[1];
    filled(open);
    fill(open, "t2", 2982, 1);
    fill(open, "t3", 2984, 1);
    drain();
    const PositionStrategyModel rolled = model(0);
    EXPECT_EQ(rolled.fills.size(), 3);
    // Average close price minus average open price: 3000 - (2982 + 2984) / 2 = 17.
    EXPECT_DOUBLE_EQ(rolled.averagePrice, 3000.0 - 2983.0);
    EXPECT_DOUBLE_EQ(rolled.slippage, PositionStrategyModel::unknownAverage);
}
