/*
 * Checks the plans for an account's automatic stops on one instrument and closing direction, made
 * from plain lists of orders. trim answers with the new lot count by order id when the position
 * has shrunk; replace sets the working stops against the wanted ones and sorts the outcome into
 * rewrites, additions and deletions. The cases differ in pairing, offset, moving stops and orders
 * held by a firing.
 */
#include "localCondOrder/manager/AutoStopOrderPlanner.h"

#include "AutomaticStopCases.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Given as the base price of the moving stops below, which carry their price in moveStopLossPrice
// instead.
constexpr double unset = LocalPriceCondOrderModel::unsetPrice;

// An automatic stop of account 1 selling rb2405.
LocalPriceCondOrderModel stop(int id, bool takeProfit, double base, int lots, QUuid pair = QUuid(),
                              LOCTradeOffsetType offset = LOCTradeOffsetType_Close)
{
    return automaticStop(id, takeProfit, base, lots, pair, offset);
}

} // namespace

TEST(AutoStopOrderPlannerTest, TrimToThePosition)
{
    const QUuid pair = QUuid::createUuid();
    LocalPriceCondOrderModel manual = stop(9, false, 90, 5);
    // The only mark that sets this order apart from the automatic stops; without it, a volume of 0
    // would cut its 5 lots too.
    manual.isStopLossProfit = 2;
    struct Case {
        const char *name;
        QVector<LocalPriceCondOrderModel> working;
        int volume;
        // Lots left by order id; an order that keeps its lots does not appear.
        QMap<int, int> plan;
    };
    // "First" means cut first. With 3 lots held against stops of 2 and 2, one lot must go: it
    // comes off the stop at 98, nearer the market than 95, but off the close-today stop at 95 when
    // the one at 98 is a plain close. A pair counts once, so both halves go from 5 to 3.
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
    // Matching goes by kind and offset: the wanted moving stop takes over order 1 and the
    // take-profit at 112 order 2. The close-today take-profit at 120 finds only a close-today stop
    // loss, order 3, so it is added and order 3 deleted.
    const AutoStopOrderPlanner::Replacement plan =
        AutoStopOrderPlanner::replace(working, "1", "rb2405", LOCTradeDirectionType_Sell, wanted);
    ASSERT_EQ(plan.rewrites.size(), 2);
    EXPECT_EQ(plan.rewrites[0].id, 1);
    // The working 96 and 101 outrank the wanted 94 and 99, as a selling stop only moves up; the
    // lots still follow the wanted 5.
    EXPECT_DOUBLE_EQ(plan.rewrites[0].moveStopLossPrice, 96);
    EXPECT_DOUBLE_EQ(plan.rewrites[0].maxPrice, 101);
    EXPECT_EQ(plan.rewrites[0].orderCount, 5);
    EXPECT_EQ(plan.rewrites[1].id, 2);
    EXPECT_DOUBLE_EQ(plan.rewrites[1].basePriceCond, 112);
    ASSERT_EQ(plan.additions.size(), 1);
    EXPECT_DOUBLE_EQ(plan.additions[0].basePriceCond, 120);
    EXPECT_EQ(plan.deletions, QList<int>{3});
}

// A stop a firing holds is never matched: the one on its way is left to its
// firing, the other half of its pair deleted when no longer wanted; and a
// stop made afresh starts its moving stop anew.
TEST(AutoStopOrderPlannerTest, ReplacementLeavesWhatAFiringHolds)
{
    const QUuid pair = QUuid::createUuid();
    LocalPriceCondOrderModel moving = stop(3, false, unset, 2);
    moving.moveStopLossPrice = 96;
    moving.maxPrice = 101;
    const QVector<LocalPriceCondOrderModel> working{stop(1, false, 95, 2, pair), stop(2, true, 110, 2, pair), moving};
    AutoStopOrderPlanner::Busy busy;
    busy.onTheirWay = {1};
    busy.halves = {2};
    LocalPriceCondOrderModel wantedStop = stop(0, false, unset, 5);
    wantedStop.moveStopLossPrice = 90;
    wantedStop.maxPrice = 95;
    const QList<LocalPriceCondOrderModel> wanted{wantedStop, stop(0, true, 112, 5)};
    const AutoStopOrderPlanner::Replacement plan =
        AutoStopOrderPlanner::replace(working, "1", "rb2405", LOCTradeDirectionType_Sell, wanted, busy, false);
    // Order 1 appears nowhere in the plan. Order 2 would match the take-profit at 112 if it were
    // free; being held, it is deleted and 112 becomes an addition.
    EXPECT_EQ(plan.deletions, QList<int>{2});
    ASSERT_EQ(plan.rewrites.size(), 1);
    EXPECT_EQ(plan.rewrites[0].id, 3);
    // With false as the last argument the wanted 90 and 95 win, although the working 96 and 101
    // are higher.
    EXPECT_DOUBLE_EQ(plan.rewrites[0].moveStopLossPrice, 90);
    EXPECT_DOUBLE_EQ(plan.rewrites[0].maxPrice, 95);
    ASSERT_EQ(plan.additions.size(), 1);
    EXPECT_DOUBLE_EQ(plan.additions[0].basePriceCond, 112);
}
