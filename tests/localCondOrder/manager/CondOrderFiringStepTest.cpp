#include "localCondOrder/manager/CondOrderFiringStep.h"

#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"

#include <gtest/gtest.h>

// The one rule for an order whose in-flight mark could not be stored: a
// close (of any kind) goes out, an opening order is held back.
TEST(CondOrderFiringStepTest, OnlyClosingOrdersGoOutUnmarked)
{
    const struct
    {
        LOCTradeOffsetType offset;
        bool sent;
    } cases[] = {
        {LOCTradeOffsetType_Open, false},
        {LOCTradeOffsetType_Close, true},
        {LOCTradeOffsetType_CloseToday, true},
        {LOCTradeOffsetType_CloseYesterday, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CondOrderFiringStep<LocalPriceCondOrderModel>::sendsUnmarked(c.offset), c.sent) << char(c.offset);
        EXPECT_EQ(CondOrderFiringStep<LocalTimeCondOrderModel>::sendsUnmarked(c.offset), c.sent) << char(c.offset);
    }
}

// The log view's line of a sent order names the engine, the price that
// left and the side, whichever engine sent it.
TEST(CondOrderFiringStepTest, SentTextOfEitherEngine)
{
    LocalPriceCondOrderModel stop;
    stop.instrumentId = QStringLiteral("rb2405");
    stop.direction = LOCTradeDirectionType_Sell;
    stop.offset = LOCTradeOffsetType_Close;
    stop.orderCount = 3;
    stop.orderPrice = 3510;
    EXPECT_EQ(CondOrderFiringStep<LocalPriceCondOrderModel>::sentText(QStringLiteral("价格条件单"), 123, stop, 3499.6),
              QStringLiteral("价格条件单报单：123 ; rb2405 3499.6 卖 平仓 3 手"));
    LocalTimeCondOrderModel entry;
    entry.instrumentId = QStringLiteral("IF2501");
    entry.direction = LOCTradeDirectionType_Buy;
    entry.offset = LOCTradeOffsetType_Open;
    entry.orderCount = 2;
    EXPECT_EQ(CondOrderFiringStep<LocalTimeCondOrderModel>::sentText(QStringLiteral("时间条件单"), 77, entry, 3801.2),
              QStringLiteral("时间条件单报单：77 ; IF2501 3801.2 买 开仓 2 手"));
}
