/*
 * Checks the exact text CancelRecord::started gives when a cancel begins, with one limit order and
 * one market order built by a local helper.
 */
#include "manager/trade/CancelRecord.h"

#include <gtest/gtest.h>

namespace {

// Account, instrument and key are fixed because the expected texts spell them out; only what
// varies between the cases is a parameter.
LOCOrderModel order(LOCTradeDirectionType direction, LOCTradeOffsetType offset, LOCTradeOrderPriceType type,
                    double price, int volume)
{
    LOCOrderModel o;
    o.accountName = "880001";
    o.instrumentId = "T2406";
    o.orderKey = "210000003|1|000000000012";
    o.direction = direction;
    o.offset = offset;
    o.priceType = type;
    o.limitPrice = price;
    o.volume = volume;
    return o;
}

// The order as the trader knows it comes before its key, which a narrow
// status bar leaves out first.
TEST(CancelRecordTest, NamesTheOrderBeforeItsKey)
{
    // The market order's price of 0 must not appear: 市价 stands in its place, while the limit price
    // keeps its three decimals, 102.425.
    const struct
    {
        LOCOrderModel order;
        const char *text;
    } cases[] = {
        {order(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, LOCTradeOrderPriceType_LimitPrice, 102.425, 1),
         "账号880001开始撤单。T2406 买开仓 102.425 1手（210000003|1|000000000012）"},
        {order(LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, LOCTradeOrderPriceType_AnyPrice, 0, 3),
         "账号880001开始撤单。T2406 卖平今 市价 3手（210000003|1|000000000012）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CancelRecord::started(c.order), QString::fromUtf8(c.text));
}

} // namespace
