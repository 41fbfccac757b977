/*
 * Pins what locally kept order, strategy, grid and roll-over records hold right after
 * construction, so a changed default shows up here first. Each test builds its own records and
 * shares nothing with the others. One test goes further and changes a copied roll-over to show
 * that the original is unaffected.
 */
#include "model/AutoStopLossModel.h"
#include "model/GridCondModel.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "model/OrderInputModel.h"
#include "model/PositionStrategyModel.h"
#include "model/StrategyModel.h"
#include "model/strategyOrder.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(LocalOrderRecordsTest, UnsetPriceHasTheStoredBitPattern)
{
    const double unset = LocalPriceCondOrderModel::unsetPrice;
    quint64 bits = 0;
    // The pattern is exactly -1e9 as a double, the number the next test expects in the unset price
    // fields, so the two must change together.
    std::memcpy(&bits, &unset, sizeof bits);
    EXPECT_EQ(bits, Q_UINT64_C(0xC1CDCD6500000000));
}

TEST(LocalOrderRecordsTest, DefaultPriceCondOrderIsValidCounterPriceWithoutTrigger)
{
    // If the type has no constructor of its own, a const object without an initialiser compiles
    // only while each plain member has an initial value.
    const LocalPriceCondOrderModel order;
    EXPECT_EQ(order.isValid, 1);
    EXPECT_EQ(order.orderPriceType, '1');
    EXPECT_EQ(order.condOrderState, LocalCondOrderState_Normal);
    EXPECT_EQ(order.basePriceCond, -1e9);
    EXPECT_EQ(order.maxPrice, -1e9);
    EXPECT_EQ(order.moveStopLossPrice, -1e9);
    // isNull is stricter than isEmpty: an id set to "" would fail here.
    EXPECT_TRUE(order.stopLossProfitOrderId.isNull());
    EXPECT_EQ(order.isStopLossProfit, 0);
    EXPECT_FALSE(order.needCancelOrder);
}

TEST(LocalOrderRecordsTest, DefaultTimeCondOrderMatchesPriceCondDefaults)
{
    const LocalTimeCondOrderModel order;
    EXPECT_EQ(order.isValid, 1);
    EXPECT_EQ(order.orderPriceType, '1');
    EXPECT_EQ(order.condOrderState, LocalCondOrderState_Normal);
    EXPECT_TRUE(order.time.isEmpty());
}

TEST(LocalOrderRecordsTest, DefaultGridIsUnlimitedAndStopped)
{
    const GridCondModel grid;
    EXPECT_EQ(grid.cycleNum, 0);
    EXPECT_EQ(grid.triggerPriceType, 0);
    EXPECT_FALSE(grid.isStart);
}

TEST(LocalOrderRecordsTest, DefaultStrategyIsNotStartedSpeculativeOpenBuyAtLimit)
{
    const StrategyModel strategy;
    EXPECT_EQ(strategy.status, StrategyStatus_NotStarted);
    // The raw number is pinned beside the name, so renumbering the enumerators fails even though
    // the line above still passes.
    EXPECT_EQ(strategy.status, -1);
    EXPECT_EQ(strategy.order.priceType, '2');
    EXPECT_EQ(strategy.order.hedge, '1');
    EXPECT_EQ(strategy.order.offset, '0');
    EXPECT_EQ(strategy.order.direction, '0');
    // Midnight is a valid time and differs from a default QTime, which is null, so the record has
    // to set it explicitly.
    EXPECT_EQ(strategy.createTime, QTime(0, 0));
    EXPECT_FALSE(strategy.product.valid);
}

TEST(LocalOrderRecordsTest, DefaultRollOverHasUnknownAveragesAndSpeculativeLegs)
{
    const PositionStrategyModel rollOver;
    EXPECT_EQ(rollOver.averagePrice, PositionStrategyModel::unknownAverage);
    EXPECT_EQ(rollOver.slippage, -10000000.0);
    EXPECT_EQ(rollOver.closeHedge, '1');
    EXPECT_EQ(rollOver.openHedge, '1');
    EXPECT_EQ(rollOver.tickDecimals, 2);
    EXPECT_EQ(rollOver.creationTime, QTime(0, 0, 0, 0));
    EXPECT_TRUE(rollOver.creationTime.isValid());
    EXPECT_TRUE(rollOver.orders.isEmpty());
    EXPECT_TRUE(rollOver.fills.isEmpty());
}

TEST(LocalOrderRecordsTest, CopiedRollOverKeepsItsOrdersApart)
{
    PositionStrategyModel rollOver;
    LOCOrderModel order;
    order.orderKey = QStringLiteral("1|2|3");
    rollOver.orders.insert(3, order);
    PositionStrategyModel copy = rollOver;
    // The write goes through the copy's own container. If the orders were held by shared pointer,
    // the cancelled status would appear in rollOver too.
    copy.orders[3].status = LOCTradeOrderStatusType_Canceled;
    EXPECT_EQ(rollOver.orders.value(3).status, LOCTradeOrderStatusType(0));
    // value() returns a default order for a missing key, so this check also proves that the entry
    // was copied.
    EXPECT_EQ(copy.orders.value(3).orderKey, QStringLiteral("1|2|3"));
}

TEST(LocalOrderRecordsTest, SmallRecordDefaults)
{
    const AutoStopDetail detail;
    EXPECT_FALSE(detail.codeValid);
    EXPECT_EQ(detail.udTickType, 0);
    EXPECT_FALSE(detail.needCancelOrder);
    EXPECT_TRUE(AutoStopLossModel().details.isEmpty());

    const OrderInputModel input;
    EXPECT_TRUE(input.accounts.isEmpty());
    EXPECT_EQ(input.volume, 0);
    // The ratio starts at 1.0 and not 0, so a merely zero-filled account would fail.
    EXPECT_EQ(OrderInputAccount().ratio, 1.0);

    const strategyOrder order;
    EXPECT_EQ(order.orderNo, 0);
    EXPECT_EQ(order.volume, 0);
}
