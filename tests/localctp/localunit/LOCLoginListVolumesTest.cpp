#include "localctp/localunit/LOCLoginListVolumes.h"

#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "localctp/localunit/LOCAccountBook.h"

#include <gtest/gtest.h>

namespace {

LOCTradeModel openingFill(const char *tradeId, int volume, double price)
{
    LOCTradeModel fill;
    fill.tradeIdOfFill = tradeId;
    fill.exchangeId = "SHFE";
    fill.orderSysId = "101";
    fill.instrumentId = "rb2405";
    fill.direction = LOCTradeDirectionType_Buy;
    fill.offset = LOCTradeOffsetType_Open;
    fill.tradingDay = "20240105";
    fill.volume = volume;
    fill.price = price;
    return fill;
}

// The order list counts an order's first fills up to the volume it lists as
// traded, the position list a side's up to its opened volume; an order whose
// fills the order list counts all of takes their average.
TEST(LOCLoginListVolumesTest, EachListCountsTheFillsItListedAndAnOrderTakesTheirAverage)
{
    LOCLoginListVolumes counts;
    const QString order = LOCFillsCountedByLists::exchangeOrderId("SHFE", "101");
    counts.noteOrder(order, "5|1|1", 2);
    // Of an id, the first order listed counts.
    counts.noteOrder(order, "5|1|2", 3);
    counts.notePosition("rb2405", LOCTradeDirectionType_Buy, 1, 0);
    EXPECT_EQ(counts.orderKeyOf(order), "5|1|1");
    EXPECT_TRUE(counts.orderKeyOf(LOCFillsCountedByLists::exchangeOrderId("DCE", "101")).isEmpty());

    const QList<LOCTradeModel> fills{openingFill("T1", 1, 3900.0), openingFill("T2", 1, 3910.0)};
    const auto identity = [](const LOCTradeModel &fill) {
        return AccountLedger::fillIdentity(fill, AccountLedger::FillDates::TradingDay, 20240105);
    };
    const LOCLoginListVolumes::Counted counted = counts.count(fills, AccountLedger::FillDates::TradingDay, 20240105);
    EXPECT_EQ(counted.books.value(identity(fills.at(0))),
              LOCAccountBook::TradesList | LOCAccountBook::OrdersList | LOCAccountBook::PositionsList);
    EXPECT_EQ(counted.books.value(identity(fills.at(1))), LOCAccountBook::TradesList | LOCAccountBook::OrdersList);
    ASSERT_EQ(counted.prices.size(), 1);
    EXPECT_EQ(counted.prices.first().key, "5|1|1");
    EXPECT_DOUBLE_EQ(counted.prices.first().price, 3905.0);
    EXPECT_EQ(counted.prices.first().traded, 2);

    // Lists forgotten count nothing.
    counts.clearOrders();
    counts.clearPositions();
    const LOCLoginListVolumes::Counted forgotten =
        counts.count(fills, AccountLedger::FillDates::TradingDay, 20240105);
    EXPECT_EQ(forgotten.books.value(identity(fills.at(0))), static_cast<int>(LOCAccountBook::TradesList));
    EXPECT_TRUE(forgotten.prices.isEmpty());
}

} // namespace
