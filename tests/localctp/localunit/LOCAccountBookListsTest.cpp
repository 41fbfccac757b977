#include "localctp/localunit/LOCAccountBook.h"

#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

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

// What the client knew of an order of the day outlives a book: the next
// login of the day keeps it where its lists lack it. An order the order
// list lacks stays as it was known, named by its fills of the trade list
// (those past its known traded volume move it), and ends by inference
// while it still works; an end the client inferred gives way to the lists'
// word. A login of a later day lists none of them.
TEST(LOCAccountBookListsTest, WhatTheClientKnewOfAnOrderOutlivesAListThatLacksIt)
{
    constexpr int kDay = 20240105;
    const auto order = [](LOCTradeOrderStatusType status, int traded, bool inferred) {
        LOCOrderModel o;
        o.orderKey = "5|1|1";
        o.instrumentId = "rb2405";
        o.orderSysId = "S1";
        o.direction = LOCTradeDirectionType_Buy;
        o.offset = LOCTradeOffsetType_Open;
        o.volume = 2;
        o.volumeTraded = traded;
        o.volumeNotFilled = 2 - traded;
        o.volumeRemaining = isWorking(status) ? 2 - traded : 0;
        o.tradedAveragePrice = traded > 0 ? 3790 : 0;
        o.status = status;
        o.endInferred = inferred;
        return o;
    };
    const auto fill = [](const char *id, int lots) {
        LOCTradeModel t;
        t.tradeIdOfFill = id;
        t.exchangeId = "SHFE";
        t.instrumentId = "rb2405";
        t.orderSysId = "S1";
        t.direction = LOCTradeDirectionType_Buy;
        t.offset = LOCTradeOffsetType_Open;
        t.tradingDay = QString::number(kDay);
        t.volume = lots;
        t.price = 3790;
        return t;
    };
    const LOCOrderModel working = order(LOCTradeOrderStatusType_NoTrade, 0, false);
    const LOCOrderModel filled = order(LOCTradeOrderStatusType_AllTraded, 2, false);
    const LOCOrderModel inferred = order(LOCTradeOrderStatusType_Canceled, 0, true);
    struct Case
    {
        const char *name;
        LOCOrderModel known;
        int knownDay;
        QList<LOCOrderModel> listed;
        QList<LOCTradeModel> fills;
        // The order as booked after the login (status 0: not booked).
        LOCTradeOrderStatusType status;
        int traded;
        bool endInferred;
        int ended, resumed;
    };
    const Case cases[] = {
        {"the ordinary twin: a listed order is the list's", working, kDay,
         {order(LOCTradeOrderStatusType_PartTraded, 1, false)}, {fill("T1", 1)}, LOCTradeOrderStatusType_PartTraded, 1,
         false, 0, 0},
        {"a working order the list lacks ends by inference", working, kDay, {}, {},
         LOCTradeOrderStatusType_Canceled, 0, true, 1, 0},
        {"a filled order the list lacks stays, named by its fills", filled, kDay, {}, {fill("T1", 1), fill("T2", 1)},
         LOCTradeOrderStatusType_AllTraded, 2, false, 0, 0},
        {"fills the client did not know move the order the list lacks", working, kDay, {}, {fill("T1", 2)},
         LOCTradeOrderStatusType_AllTraded, 2, false, 0, 0},
        {"one fill it did not know, and still working: ended at its lots", working, kDay, {}, {fill("T1", 1)},
         LOCTradeOrderStatusType_Canceled, 1, true, 1, 0},
        {"an inferred end the order list tells of again", inferred, kDay, {working}, {},
         LOCTradeOrderStatusType_NoTrade, 0, false, 0, 1},
        {"an inferred end a fill of the trade list replaces", inferred, kDay, {}, {fill("T1", 2)},
         LOCTradeOrderStatusType_AllTraded, 2, false, 0, 1},
        {"an inferred end nothing tells of again stays", inferred, kDay, {}, {}, LOCTradeOrderStatusType_Canceled, 0,
         true, 0, 0},
        {"an order of the day before is not the login's", working, kDay - 1, {}, {}, LOCTradeOrderStatusType(0), 0,
         false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto ledger = std::make_shared<AccountLedger>();
        {
            LOCAccountBook before(LOCAccountBook::Options{});
            before.setLedger(ledger);
            before.setDay(c.knownDay);
            before.takeOrderList({c.known}, {}, true, c.knownDay);
            // The login cycle ends: the book is forgotten.
            before.clear();
        }
        LOCAccountBook book(LOCAccountBook::Options{});
        book.setLedger(ledger);
        book.setDay(kDay);
        QList<LOCAccountBook::ListedOrder> counts;
        for (const LOCOrderModel &listed : c.listed)
            counts.append({LOCFillsCountedByLists::exchangeOrderId("SHFE", "S1"), listed.orderKey, listed.volumeTraded});
        book.takeOrderList(c.listed, counts, true, kDay);
        LogCapture log;
        book.takeTradeList(c.fills, true, kDay);
        bool announced = false;
        book.settleLoginDay(announced);
        const LOCAccountBook::MergedOrders news = book.takeKnownOrders();
        EXPECT_EQ(news.ended.size(), c.ended);
        EXPECT_EQ(news.resumed.size(), c.resumed);
        EXPECT_EQ(log.count(QString::fromUtf8("对应的order")), 0) << qPrintable(log.messages().join('\n'));

        LOCOrderModel booked;
        EXPECT_EQ(book.orderOf("5|1|1", booked), c.status != LOCTradeOrderStatusType(0));
        EXPECT_EQ(book.ordersCopy().size(), c.status != LOCTradeOrderStatusType(0) ? 1 : 0);
        EXPECT_EQ(booked.status, c.status);
        EXPECT_EQ(booked.volumeTraded, c.traded);
        EXPECT_EQ(booked.endInferred, c.endInferred);
        for (const LOCTradeModel &trade : book.tradesCopy())
            EXPECT_EQ(trade.orderKey, "5|1|1") << trade.tradeIdOfFill.toStdString();
        // The fills of the lists are the order's already: told again (a
        // replay), they move it no more.
        for (const LOCTradeModel &told : c.fills) {
            LOCAccountBook::BookedFill again;
            book.bookFill({told, told.instrumentId}, "5|1|1", LOCAccountBook::AllLists, again);
            EXPECT_FALSE(again.orderMoved) << told.tradeIdOfFill.toStdString();
        }
    }
}

} // namespace
