#include "localCondOrder/CondOrderRowText.h"

#include <gtest/gtest.h>

TEST(CondOrderRowTextTest, MovingStopShowsTheNearerTrigger)
{
    struct Case {
        qint32 compareCond;
        double base;
        double moved;
        const char *expected;
    };
    const Case cases[] = {
        {0, 3500, LocalPriceCondOrderModel::unsetPrice, "IF2406 最新价 连续1笔 >= 3500"},
        {0, 3500, 3480, "IF2406 最新价 连续1笔 >= 3480"},
        {0, 3500, 3520, "IF2406 最新价 连续1笔 >= 3500"},
        {1, 3500, 3520, "IF2406 最新价 连续1笔 <= 3520"},
        {1, 3500, 3480, "IF2406 最新价 连续1笔 <= 3500"},
    };
    for (const Case &c : cases) {
        LocalPriceCondOrderModel order;
        order.instrumentId = QStringLiteral("IF2406");
        order.sumCond = 1;
        order.compareCond = c.compareCond;
        order.basePriceCond = c.base;
        order.moveStopLossPrice = c.moved;
        EXPECT_EQ(CondOrderRowText::priceCondition(order), QString::fromUtf8(c.expected));
    }
}

TEST(CondOrderRowTextTest, StatesCarryTheirColours)
{
    QColor colour;
    EXPECT_EQ(CondOrderRowText::rollOverState(3, &colour), QStringLiteral("已完成"));
    EXPECT_EQ(colour, CondOrderRowText::triggeredColour());
    EXPECT_EQ(CondOrderRowText::rollOverState(9, &colour), QStringLiteral("未知"));
    EXPECT_EQ(colour, CondOrderRowText::stoppedColour());
    // An unknown price state writes no text and leaves the colour unset.
    QColor none;
    EXPECT_TRUE(CondOrderRowText::priceState(LocalCondOrderState(99), &none).isEmpty());
    EXPECT_FALSE(none.isValid());
}
