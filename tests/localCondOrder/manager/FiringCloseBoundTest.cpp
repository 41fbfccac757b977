#include "localCondOrder/manager/FiringCloseBound.h"

#include <gtest/gtest.h>

namespace {

LOCInvestorPositionModel position(LOCTradeDirectionType direction, int today, int older,
                                  const QString &instrument = QStringLiteral("rb2405"))
{
    LOCInvestorPositionModel model;
    model.instrumentId = instrument;
    model.direction = direction;
    model.todayVolume = today;
    model.yesterdayVolume = older;
    model.position = today + older;
    return model;
}

LOCOrderModel order(LOCTradeDirectionType direction, LOCTradeOffsetType offset, int remaining,
                    LOCTradeOrderStatusType status = LOCTradeOrderStatusType_NoTrade)
{
    LOCOrderModel model = FiringCloseBound::onItsWay(QStringLiteral("rb2405"), direction, offset, remaining, 7);
    model.status = status;
    return model;
}

} // namespace

// What a close may still ask of the broker when it fires: the lots of its
// side and kind held, less the closes working (or on their way) on the same
// lots. At SHFE and INE today's lots and the older ones are apart: a
// close-today order takes today's, the other closes the older ones;
// elsewhere they are one.
TEST(FiringCloseBoundTest, TheLotsAStopMayStillClose)
{
    using Side = LOCTradeDirectionType;
    const Side sell = LOCTradeDirectionType_Sell;
    const Side buy = LOCTradeDirectionType_Buy;
    const struct
    {
        const char *name;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        LOCTradeOffsetType offset;
        bool separatePools;
        int closable;
    } cases[] = {
        {"the long lots, one pool", {position(buy, 2, 3)}, {}, LOCTradeOffsetType_Close, false, 5},
        {"the short lots are another side's", {position(sell, 2, 3)}, {}, LOCTradeOffsetType_Close, false, 0},
        {"a position gone", {}, {}, LOCTradeOffsetType_Close, false, 0},
        {"another instrument's lots", {position(buy, 2, 3, QStringLiteral("rb2410"))}, {}, LOCTradeOffsetType_Close,
         false, 0},
        {"less a working close", {position(buy, 2, 3)}, {order(sell, LOCTradeOffsetType_CloseToday, 4)},
         LOCTradeOffsetType_Close, false, 1},
        {"less a close on its way", {position(buy, 2, 3)}, {order(sell, LOCTradeOffsetType_CloseYesterday, 2)},
         LOCTradeOffsetType_Close, false, 3},
        {"an ended close takes nothing",
         {position(buy, 2, 3)},
         {order(sell, LOCTradeOffsetType_Close, 5, LOCTradeOrderStatusType_Canceled)},
         LOCTradeOffsetType_Close,
         false,
         5},
        {"an opening sell takes nothing", {position(buy, 2, 3)}, {order(sell, LOCTradeOffsetType_Open, 5)},
         LOCTradeOffsetType_Close, false, 5},
        {"a close of the other side takes nothing", {position(buy, 2, 3)}, {order(buy, LOCTradeOffsetType_Close, 5)},
         LOCTradeOffsetType_Close, false, 5},
        {"closes beyond the lots leave none", {position(buy, 1, 0)}, {order(sell, LOCTradeOffsetType_Close, 3)},
         LOCTradeOffsetType_Close, false, 0},
        {"today's pool, apart", {position(buy, 2, 3)}, {}, LOCTradeOffsetType_CloseToday, true, 2},
        {"the older pool, apart", {position(buy, 2, 3)}, {}, LOCTradeOffsetType_Close, true, 3},
        {"the older pool for a close-yesterday order", {position(buy, 2, 3)}, {}, LOCTradeOffsetType_CloseYesterday,
         true, 3},
        {"a close-today order takes only today's lots",
         {position(buy, 2, 3)},
         {order(sell, LOCTradeOffsetType_CloseToday, 2)},
         LOCTradeOffsetType_Close,
         true,
         3},
        {"a close-yesterday order takes only the older lots",
         {position(buy, 2, 3)},
         {order(sell, LOCTradeOffsetType_CloseYesterday, 1), order(sell, LOCTradeOffsetType_Close, 1)},
         LOCTradeOffsetType_CloseToday,
         true,
         2},
        {"a new day: yesterday's lots only", {position(buy, 0, 3)}, {}, LOCTradeOffsetType_CloseToday, true, 0},
        {"the lots of two positions (hedge flags) add up", {position(buy, 1, 0), position(buy, 0, 2)}, {},
         LOCTradeOffsetType_Close, false, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FiringCloseBound::Book book{c.orders, c.positions};
        const std::optional<int> lots =
            FiringCloseBound::closable(book, QStringLiteral("rb2405"), sell, c.offset, c.separatePools);
        ASSERT_TRUE(lots.has_value());
        EXPECT_EQ(*lots, c.closable);
    }
    // A combination's lots lie in its legs: no bound is taken from the book.
    const FiringCloseBound::Book none;
    EXPECT_FALSE(FiringCloseBound::closable(none, QStringLiteral("SP rb2405&rb2410"), sell, LOCTradeOffsetType_Close,
                                            false)
                     .has_value());
}
