#include "localCondOrder/manager/AutoStopOrderPlanner.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

constexpr double unset = LocalPriceCondOrderModel::unsetPrice;

// An automatic stop of account 1 selling rb2405: a stop-loss (<=) or a
// take-profit (>=).
LocalPriceCondOrderModel stop(int id, bool takeProfit, double base, int lots, QUuid pair = QUuid(),
                              LOCTradeOffsetType offset = LOCTradeOffsetType_Close)
{
    LocalPriceCondOrderModel order;
    order.id = id;
    order.isStopLossProfit = 1;
    order.accountId = "1";
    order.instrumentId = "rb2405";
    order.direction = LOCTradeDirectionType_Sell;
    order.offset = offset;
    order.compareCond = takeProfit ? 0 : 1;
    order.basePriceCond = base;
    order.orderCount = lots;
    order.stopLossProfitOrderId = pair;
    return order;
}

} // namespace

TEST(AutoStopOrderPlannerTest, TrimToThePosition)
{
    const QUuid pair = QUuid::createUuid();
    LocalPriceCondOrderModel manual = stop(9, false, 90, 5);
    manual.isStopLossProfit = 2;
    struct Case {
        const char *name;
        QVector<LocalPriceCondOrderModel> working;
        int volume;
        QMap<int, int> plan;
    };
    const Case cases[] = {
        {"a pair of 5 to 3 lots", {stop(1, false, 95, 5, pair), stop(2, true, 110, 5, pair)}, 3, {{1, 3}, {2, 3}}},
        {"the stop nearer the market first", {stop(1, false, 95, 2), stop(2, false, 98, 2)}, 3, {{2, 1}}},
        {"close-today first", {stop(1, false, 98, 2), stop(2, false, 95, 2, QUuid(), LOCTradeOffsetType_CloseToday)}, 3,
         {{2, 1}}},
        {"position gone", {stop(1, false, 95, 2), stop(2, true, 110, 2)}, 0, {{1, 0}, {2, 0}}},
        {"enough lots", {stop(1, false, 95, 2), stop(2, true, 110, 2)}, 5, {}},
        {"position stops stay", {manual}, 0, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AutoStopOrderPlanner::trim(c.working, "1", "rb2405", c.volume, LOCTradeDirectionType_Sell), c.plan)
            << c.name;
    }
}

// A rebuilt position's stops replace the working ones in place; a moving
// stop keeps its watermark and never moves back.
TEST(AutoStopOrderPlannerTest, Replacement)
{
    LocalPriceCondOrderModel moving = stop(1, false, unset, 3);
    moving.moveStopLossPrice = 96;
    moving.maxPrice = 101;
    const QVector<LocalPriceCondOrderModel> working{moving, stop(2, true, 110, 3),
                                                    stop(3, false, 90, 1, QUuid(), LOCTradeOffsetType_CloseToday)};
    LocalPriceCondOrderModel wantedStop = stop(0, false, unset, 5);
    wantedStop.moveStopLossPrice = 94;
    wantedStop.maxPrice = 99;
    const QList<LocalPriceCondOrderModel> wanted{wantedStop, stop(0, true, 112, 5),
                                                 stop(0, true, 120, 2, QUuid(), LOCTradeOffsetType_CloseToday)};
    const AutoStopOrderPlanner::Replacement plan =
        AutoStopOrderPlanner::replace(working, "1", "rb2405", LOCTradeDirectionType_Sell, wanted);
    ASSERT_EQ(plan.rewrites.size(), 2);
    EXPECT_EQ(plan.rewrites[0].id, 1);
    EXPECT_DOUBLE_EQ(plan.rewrites[0].moveStopLossPrice, 96);
    EXPECT_DOUBLE_EQ(plan.rewrites[0].maxPrice, 101);
    EXPECT_EQ(plan.rewrites[0].orderCount, 5);
    EXPECT_EQ(plan.rewrites[1].id, 2);
    EXPECT_DOUBLE_EQ(plan.rewrites[1].basePriceCond, 112);
    ASSERT_EQ(plan.additions.size(), 1);
    EXPECT_DOUBLE_EQ(plan.additions[0].basePriceCond, 120);
    EXPECT_EQ(plan.deletions, QList<int>{3});
}

// The stored stops of an account set against the positions its broker holds
// after a first login: the stops of a position gone are deleted, those of
// one whose setting makes stops are rebuilt when their lots differ, and the
// others are trimmed to the position, the lots of its hedge flags added up
// (the stops do not tell them apart); each change one line.
TEST(AutoStopOrderPlannerTest, SettleAgainstTheBrokersPositions)
{
    const QUuid pair = QUuid::createUuid();
    const QVector<LocalPriceCondOrderModel> working{stop(1, false, 95, 3, pair), stop(2, true, 110, 3, pair)};
    using Holding = AutoStopOrderPlanner::Holding;
    const auto holding = [](int lots, std::optional<QList<LocalPriceCondOrderModel>> wanted = std::nullopt) {
        Holding held;
        held.instrumentId = "rb2405";
        held.closing = LOCTradeDirectionType_Sell;
        held.lots = lots;
        held.wanted = std::move(wanted);
        return held;
    };
    Holding otherSide = holding(5);
    otherSide.closing = LOCTradeDirectionType_Buy;
    const struct
    {
        const char *name;
        QList<Holding> held;
        QList<int> deletions;
        // "id:lots" of the rewrites.
        QStringList rewrites;
        int told;
    } cases[] = {
        {"the position gone", {}, {1, 2}, {}, 1},
        {"only the other side held", {otherSide}, {1, 2}, {}, 1},
        {"the lots held, no setting", {holding(3)}, {}, {}, 0},
        {"fewer lots, no setting", {holding(2)}, {}, {"1:2", "2:2"}, 1},
        {"more lots, no setting", {holding(4)}, {}, {}, 0},
        {"two hedge flags' lots added up", {holding(1), holding(1)}, {}, {"1:2", "2:2"}, 1},
        {"the setting's stops of the same lots", {holding(3, {{stop(0, false, 90, 3), stop(0, true, 120, 3)}})}, {}, {},
         0},
        {"the setting's stops of more lots",
         {holding(4, {{stop(0, false, 90, 4), stop(0, true, 120, 4)}})},
         {},
         {"1:4", "2:4"},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AutoStopOrderPlanner::Replacement plan = AutoStopOrderPlanner::settle(working, "1", c.held);
        EXPECT_EQ(plan.deletions, c.deletions);
        QStringList rewrites;
        for (const LocalPriceCondOrderModel &order : plan.rewrites)
            rewrites << QStringLiteral("%1:%2").arg(order.id).arg(order.orderCount);
        EXPECT_EQ(rewrites, c.rewrites);
        EXPECT_TRUE(plan.additions.isEmpty());
        EXPECT_EQ(plan.told.size(), c.told);
    }
}
