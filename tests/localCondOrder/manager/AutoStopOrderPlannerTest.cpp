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
