#include "localctp/localunit/LOCAccountBook.h"

#include <gtest/gtest.h>

namespace {

// A login's lists answered on the days given (0: the answer carried none),
// then settled: the login is of the latest day, and each list answered on
// the day before is taken as that day lists it.
TEST(LOCAccountBookListsTest, TheLoginIsOfItsLatestDayAndOlderListsRollToIt)
{
    struct Case
    {
        const char *name;
        bool rolls;
        int loginDay, funds, positions, orders, trades;
        int day;
        bool announced, positionsRolled, ordersCleared;
        const char *fundsDay;
    };
    const Case cases[] = {
        {"all of the login's day", true, 20240105, 20240105, 20240105, 20240105, 20240105, 20240105, false, false,
         false, "20240105"},
        {"the day changed before the orders", true, 20240105, 20240105, 20240105, 20240108, 20240108, 20240108, true,
         true, false, "20240108"},
        {"the day changed before the fills", true, 20240105, 20240105, 20240105, 20240105, 20240108, 20240108, true,
         true, true, "20240108"},
        {"empty lists carry no day", true, 20240105, 20240105, 0, 0, 20240108, 20240108, true, false, false,
         "20240108"},
        {"a login of the next day already", true, 20240108, 20240108, 20240108, 20240108, 0, 20240108, false, false,
         false, "20240108"},
        {"a book that rolls with a login only is of its funds' day", false, 20240105, 20240108, 20240105, 20240105,
         20240109, 20240108, false, false, false, "20240108"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCAccountBook::Options options;
        options.rollsTradingDay = c.rolls;
        LOCAccountBook book(options);
        book.setDay(c.loginDay);
        LOCTradingAccountModel funds;
        funds.tradingDay = QString::number(c.funds);
        book.takeFunds(funds, true);
        LOCInvestorPositionModel held;
        held.instrumentId = "rb2405";
        held.todayVolume = 2;
        held.position = 2;
        book.takeLoginPositions({held}, {}, c.positions);
        LOCOrderModel order;
        order.orderKey = "5|1|1";
        book.takeOrderList({order}, {}, true, c.orders);
        book.takeTradeList({}, true, c.trades);

        bool announced = false;
        EXPECT_EQ(book.settleLoginDay(announced), c.day);
        EXPECT_EQ(announced, c.announced);
        const LOCAccountBook::Lists lists = book.lists();
        ASSERT_EQ(lists.positions.size(), 1);
        EXPECT_EQ(lists.positions.first().todayVolume, c.positionsRolled ? 0 : 2);
        EXPECT_EQ(lists.orders.isEmpty(), c.ordersCleared);
        EXPECT_EQ(lists.funds.tradingDay, c.fundsDay);
        if (c.rolls) {
            EXPECT_EQ(book.day(), c.day);
        }
    }
}

// A fill of a known order moves each book the lists answered before its
// return came (lists) do not count; a book whose list came after counts it
// already.
TEST(LOCAccountBookListsTest, AFillMovesOnlyTheBooksThatLackIt)
{
    struct Case
    {
        const char *name;
        int lists;
        bool booked, tradeBooked, orderMoved;
    };
    const Case cases[] = {
        {"a return of the ready state", LOCAccountBook::AllLists, true, true, true},
        {"a return before the trade list, which lacks it here", LOCAccountBook::PositionsList | LOCAccountBook::OrdersList,
         true, true, true},
        {"a return before the order list", LOCAccountBook::PositionsList, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCAccountBook book(LOCAccountBook::Options{});
        book.setDay(20240105);
        LOCAccountBook::OrderReturn placed;
        placed.order.orderKey = "5|1|1";
        placed.order.volumeRemaining = 2;
        const auto makeKnown = [](LOCOrderModel &known) {
            known.instrumentId = "unknown2405";
            known.volume = 2;
        };
        LOCOrderModel order;
        ASSERT_EQ(book.bookOrderReturn(placed, makeKnown, order), LOCAccountBook::OrderAdded);

        LOCAccountBook::FillReturn fill;
        fill.trade.tradeIdOfFill = "T1";
        fill.trade.instrumentId = "unknown2405";
        fill.trade.tradingDay = "20240105";
        fill.trade.volume = 1;
        fill.trade.price = 100.0;
        LOCAccountBook::BookedFill booked;
        EXPECT_EQ(book.bookFill(fill, "5|1|1", c.lists, booked), c.booked);
        EXPECT_EQ(booked.tradeBooked, c.tradeBooked);
        EXPECT_EQ(booked.orderMoved, c.orderMoved);
        // An instrument without reference data moves no position.
        EXPECT_FALSE(booked.positionMoved);
        // Booked once: the same fill again changes nothing.
        LOCAccountBook::BookedFill again;
        book.bookFill(fill, "5|1|1", LOCAccountBook::AllLists, again);
        EXPECT_FALSE(again.tradeBooked);
        EXPECT_FALSE(again.orderMoved);
    }
}

} // namespace
