/*
 * Checks, from tables of hand-made books, how many lots a firing close may still take and how it
 * is split into orders. The two small builders make the positions and orders of a case, the test
 * puts them in a Book, and the answer is compared with the row's last field. Both tables sell
 * rb2405, so the lots at stake are the long ones. The cases share no state, so a row can be added
 * or moved freely. Each test ends with a combination, where the answer must be absent rather than
 * zero.
 */
#include "localCondOrder/manager/FiringCloseBound.h"

#include <gtest/gtest.h>

namespace {

// Builds a holding whose total is the sum of its two parts, so position(buy, 2, 3) holds 5 lots, 2
// of today and 3 older. The direction is that of the holding, not of the order closing it: long
// lots are given as buy.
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

// Builds an order through the same onItsWay the tested class offers, so its instrument and lots
// sit where that class puts them. The lots given are those still remaining, which is what a
// working close takes from the holding.
LOCOrderModel order(LOCTradeDirectionType direction, LOCTradeOffsetType offset, int remaining,
                    LOCTradeOrderStatusType status = LOCTradeOrderStatusType_NoTrade)
{
    LOCOrderModel model = FiringCloseBound::onItsWay(QStringLiteral("rb2405"), direction, offset, remaining, 7);
    // Set last, so the case's status replaces whatever onItsWay gave; a cancelled order differs
    // from a working one in nothing else.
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
        // The offset of the close being asked about, not of the orders in the book; where the
        // pools are apart it picks the pool that is counted.
        LOCTradeOffsetType offset;
        bool separatePools;
        // Never below zero: 1 lot held less closes of 3 gives 0, not -2.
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
        // The book takes the orders first, the other way round from the fields of a case.
        const FiringCloseBound::Book book{c.orders, c.positions};
        const std::optional<int> lots =
            FiringCloseBound::closable(book, QStringLiteral("rb2405"), sell, c.offset, c.separatePools);
        // Stops the test before an empty answer is read; a wrong number below only fails its own
        // case, and the rest still run.
        ASSERT_TRUE(lots.has_value());
        EXPECT_EQ(*lots, c.closable);
    }
    // A combination's lots lie in its legs: no bound is taken from the book.
    const FiringCloseBound::Book none;
    // No value is different from 0: zero would say that nothing is left to close, which an empty
    // book cannot tell of a combination.
    EXPECT_FALSE(FiringCloseBound::closable(none, QStringLiteral("SP rb2405&rb2410"), sell, LOCTradeOffsetType_Close,
                                            false)
                     .has_value());
}

// Where the pools are apart, a close goes to the broker as the lots lie: its
// stored offset's pool first, the rest from the other pool with that pool's
// offset (today's with close-today, the older ones with close-yesterday),
// at most the lots closable. Elsewhere one order with the stored offset.
TEST(FiringCloseBoundTest, TheLegsOfAClose)
{
    using Leg = FiringCloseBound::Leg;
    const LOCTradeDirectionType sell = LOCTradeDirectionType_Sell;
    const LOCTradeDirectionType buy = LOCTradeDirectionType_Buy;
    const LOCTradeOffsetType close = LOCTradeOffsetType_Close;
    const LOCTradeOffsetType today = LOCTradeOffsetType_CloseToday;
    const LOCTradeOffsetType older = LOCTradeOffsetType_CloseYesterday;
    const struct
    {
        const char *name;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        // A leg on this offset's own pool keeps it unchanged: a plain close of 5 on 2 and 3 gives
        // close 3, then close-today 2, while close-yesterday appears only when the older lots are
        // the second choice.
        LOCTradeOffsetType stored;
        // The lots asked for, which may exceed what is there: 5 asked with 1 in each pool gives
        // two legs of 1.
        int lots;
        bool separatePools;
        // The legs in the order expected, the stored offset's pool before the other; a pool with
        // nothing left gives no leg, not one of 0 lots.
        QVector<std::pair<LOCTradeOffsetType, int>> legs;
    } cases[] = {
        {"close-today, today's lots", {position(buy, 2, 0)}, {}, today, 2, true, {{today, 2}}},
        {"close-today, the lots older on a new day", {position(buy, 0, 2)}, {}, today, 2, true, {{older, 2}}},
        {"close-today, today's first", {position(buy, 1, 3)}, {}, today, 2, true, {{today, 1}, {older, 1}}},
        {"a plain close, the older lots and today's", {position(buy, 2, 3)}, {}, close, 5, true, {{close, 3}, {today, 2}}},
        {"a plain close, today's alone", {position(buy, 2, 0)}, {}, close, 2, true, {{today, 2}}},
        {"close-yesterday, the older lots first", {position(buy, 2, 1)}, {}, older, 2, true, {{older, 1}, {today, 1}}},
        {"fewer than asked in both", {position(buy, 1, 1)}, {}, close, 5, true, {{close, 1}, {today, 1}}},
        {"today's taken by a working close-today", {position(buy, 2, 3)}, {order(sell, today, 2)}, today, 2, true,
         {{older, 2}}},
        {"nothing in either", {position(buy, 1, 1)}, {order(sell, today, 1), order(sell, close, 1)}, close, 2, true,
         {}},
        {"one pool elsewhere", {position(buy, 2, 3)}, {}, today, 5, false, {{today, 5}}},
        {"one pool elsewhere, fewer", {position(buy, 2, 0)}, {}, close, 5, false, {{close, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FiringCloseBound::Book book{c.orders, c.positions};
        const std::optional<QVector<Leg>> legs =
            FiringCloseBound::legs(book, QStringLiteral("rb2405"), sell, c.stored, c.lots, c.separatePools);
        // With nothing left in either pool the answer is still present, as an empty list; only a
        // combination has none.
        ASSERT_TRUE(legs.has_value());
        QVector<std::pair<LOCTradeOffsetType, int>> got;
        for (const Leg &leg : *legs)
            got.push_back({leg.offset, leg.lots});
        // Compares the sequence as well as the contents, so the right legs in the wrong order
        // fail.
        EXPECT_EQ(got, c.legs);
    }
    // Holds with the pools apart too, and although a lot is asked for: the absent answer comes
    // from the instrument, not from the empty book.
    EXPECT_FALSE(FiringCloseBound::legs({}, QStringLiteral("SP rb2405&rb2410"), sell, close, 1, true).has_value());
}
