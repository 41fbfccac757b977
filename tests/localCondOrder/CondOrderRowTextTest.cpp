#include "localCondOrder/CondOrderRowText.h"

#include "model/PositionStrategyModel.h"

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

TEST(CondOrderRowTextTest, TradedBasisAndSlippageReadToTheCent)
{
    EXPECT_EQ(CondOrderRowText::average(PositionStrategyModel::unknownAverage), QStringLiteral("--"));
    EXPECT_EQ(CondOrderRowText::average(10.2), QStringLiteral("10.20"));
    // The noise of two averages that match reads no loss.
    EXPECT_EQ(CondOrderRowText::average(3390.6 - (3390.4 + 3390.8) / 2), QStringLiteral("0.00"));
    EXPECT_EQ(CondOrderRowText::average(-4.5e-13), QStringLiteral("0.00"));
}
