/*
 * Pins the plain order records: the values a fresh request starts with, how an item's delay turns
 * into timer ticks, and which price type character a choice index gives.
 */
#include "form/trade/AccountOrderItem.h"
#include "form/trade/OrderRequestModel.h"
#include "model/OrderInputModel.h"

#include <gtest/gtest.h>

TEST(OrderRecordsTest, RequestStartsEmpty)
{
    const OrderRequestModel request;
    EXPECT_EQ(request.price, 0.0);
    EXPECT_EQ(int(request.direction), 0);
    EXPECT_EQ(int(request.offset), 0);
    EXPECT_TRUE(request.items.isEmpty());
    EXPECT_TRUE(request.closableVolumes.isEmpty());
    EXPECT_TRUE(request.product.productID.isEmpty());
    EXPECT_TRUE(request.product.name.isEmpty());
    EXPECT_FALSE(request.backhand);
    EXPECT_TRUE(request.strategyName.isEmpty());
}

TEST(OrderRecordsTest, DelayTicks)
{
    struct Case
    {
        int type;
        int value;
        int random;
        bool delayed;
        int ticks;
    };
    // Type 1 waits twice its value in ticks, so 30 gives 60. Type 2 picks from 1 to twice its
    // value as random % (2 * value) + 1: for 30, a random of 59 gives 60 and 60 wraps to 1. A
    // negative random gives 1, although the plain remainder of -5 would lead below 1.
    const Case cases[] = {
        {0, 0, 7, false, 0},
        {0, 30, 7, false, 0},
        // A type without a time goes out at once.
        {1, 0, 7, false, 0},
        {2, 0, 7, false, 0},
        {1, 30, 7, true, 60},
        {1, 1, 0, true, 2},
        {2, 30, 0, true, 1},
        {2, 30, 59, true, 60},
        {2, 30, 60, true, 1},
        {2, 3, 1000, true, 1000 % 6 + 1},
        {2, 3, -5, true, 1},
    };
    for (const Case &c : cases) {
        AccountOrderItem item;
        item.delayType = c.type;
        item.delayValue = c.value;
        EXPECT_EQ(item.isDelayed(), c.delayed) << c.type << " " << c.value;
        EXPECT_EQ(item.delayTicks(c.random), c.ticks) << c.type << " " << c.value << " " << c.random;
    }
}

TEST(OrderRecordsTest, PriceTypeOfChoice)
{
    // An index from 0 to 5 maps to the digit character, not to the number; -1 and 9 fall back to
    // '5'.
    const std::pair<int, int> cases[] = {{0, '0'}, {1, '1'}, {2, '2'}, {3, '3'},
                                         {4, '4'}, {5, '5'}, {-1, '5'}, {9, '5'}};
    for (const auto &c : cases)
        EXPECT_EQ(OrderInputModel::priceTypeOfChoice(c.first), c.second) << c.first;
}
