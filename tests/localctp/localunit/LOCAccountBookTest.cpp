#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCStaleFigures.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"

#include <gtest/gtest.h>

namespace {

LOCOrderModel order(const char *key, LOCTradeOrderStatusType status, int traded, const char *sysId = "1001",
                    double average = 0.0)
{
    LOCOrderModel o;
    o.orderKey = key;
    o.instrumentId = "rb2405";
    o.volume = 2;
    o.status = status;
    o.volumeTraded = traded;
    o.volumeRemaining = 2 - traded;
    o.orderSysId = sysId;
    o.tradedAveragePrice = average;
    return o;
}

LOCTradeModel fill(const char *tradeId, const char *day)
{
    LOCTradeModel t;
    t.tradeIdOfFill = tradeId;
    t.instrumentId = "rb2405";
    t.exchangeId = "SHFE";
    t.tradingDay = day;
    t.volume = 1;
    return t;
}

LOCInvestorPositionModel held(int yesterday, int today)
{
    LOCInvestorPositionModel p;
    p.instrumentId = "rb2405";
    p.direction = LOCTradeDirectionType_Buy;
    p.yesterdayVolume = yesterday;
    p.todayVolume = today;
    p.position = yesterday + today;
    return p;
}

// The one book of an account: each order report is applied by the ledger's
// rule of what is newer, whatever path brings it (a return, an exchange's
// refusal, a cancel, an order list).
TEST(LOCAccountBookTest, AnOrderReportIsTakenOnlyWhenItTellsOfANewerState)
{
    struct Case
    {
        const char *name;
        LOCOrderModel report;
        int taking;
        LOCAccountBook::OrderReport expected;
        LOCTradeOrderStatusType bookedAfter;
    };
    const int all = LOCAccountBook::Report_AddUnknown | LOCAccountBook::Report_TakePrice;
    const Case cases[] = {
        {"a later state", order("k", LOCTradeOrderStatusType_PartTraded, 1), all, LOCAccountBook::OrderReport_Updated,
         LOCTradeOrderStatusType_PartTraded},
        {"an older state", order("k", LOCTradeOrderStatusType_NoTrade, 0, ""), all, LOCAccountBook::OrderReport_Stale,
         LOCTradeOrderStatusType_NoTrade},
        {"an end", order("k", LOCTradeOrderStatusType_Canceled, 0), LOCAccountBook::Report_KnownOnly,
         LOCAccountBook::OrderReport_Updated, LOCTradeOrderStatusType_Canceled},
        {"an unknown order, not to be added", order("x", LOCTradeOrderStatusType_Canceled, 0),
         LOCAccountBook::Report_KnownOnly, LOCAccountBook::OrderReport_Unknown, LOCTradeOrderStatusType_NoTrade},
        {"an unknown order", order("x", LOCTradeOrderStatusType_NoTrade, 0), all, LOCAccountBook::OrderReport_Added,
         LOCTradeOrderStatusType_NoTrade},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCAccountBook book;
        book.takeLogin({{}, {}, {order("k", LOCTradeOrderStatusType_NoTrade, 0)}, {}});
        LOCOrderModel merged;
        EXPECT_EQ(book.takeOrderReport(c.report, c.taking, &merged), c.expected);
        LOCOrderModel booked;
        ASSERT_TRUE(book.orderOf("k", booked));
        EXPECT_EQ(booked.status, c.bookedAfter);
        EXPECT_EQ(book.hasOrder("x"), c.expected == LOCAccountBook::OrderReport_Added);
    }
}

// A report that brings only the traded average price (the fill after the
// return that finished the order) sets it where the return's path takes
// prices, and changes nothing where an end's path does not.
TEST(LOCAccountBookTest, AReportWithOnlyThePriceSetsItWhereAsked)
{
    for (const bool takePrice : {true, false}) {
        LOCAccountBook book;
        book.takeLogin({{}, {}, {order("k", LOCTradeOrderStatusType_AllTraded, 2)}, {}});
        const LOCOrderModel priced = order("k", LOCTradeOrderStatusType_AllTraded, 2, "1001", 3901.5);
        EXPECT_EQ(book.takeOrderReport(priced, takePrice ? LOCAccountBook::Report_TakePrice : 0),
                  takePrice ? LOCAccountBook::OrderReport_Priced : LOCAccountBook::OrderReport_Stale);
        LOCOrderModel booked;
        ASSERT_TRUE(book.orderOf("k", booked));
        EXPECT_EQ(booked.tradedAveragePrice, takePrice ? 3901.5 : 0.0);
    }
}

// A new day rolls the book once: no order or fill of the day before, its
// lots yesterday's; a fill of the day before is no longer taken.
TEST(LOCAccountBookTest, ANewDayRollsTheBookOnce)
{
    LOCAccountBook book;
    ASSERT_TRUE(book.accountLedger().takeLogin("20240102", {}).known.isEmpty());
    book.takeLogin({{}, {held(3, 2)}, {order("k", LOCTradeOrderStatusType_NoTrade, 0)}, {}});
    ASSERT_TRUE(book.takeFill(fill("1", "20240102")));
    EXPECT_FALSE(book.takeFill(fill("1", "20240102"))) << "counted already";

    QStringList instruments;
    LOCNewDayBook rolled;
    ASSERT_TRUE(book.rollTo("20240103", &instruments, &rolled));
    EXPECT_EQ(instruments, QStringList{"rb2405"});
    EXPECT_TRUE(rolled.orders.isEmpty());
    EXPECT_TRUE(rolled.trades.isEmpty());
    ASSERT_EQ(rolled.positions.size(), 1);
    EXPECT_EQ(rolled.positions.first().yesterdayVolume, 5);
    EXPECT_EQ(rolled.positions.first().todayVolume, 0);
    EXPECT_TRUE(book.ordersCopy().isEmpty());
    EXPECT_TRUE(book.tradesCopy().isEmpty());
    EXPECT_EQ(book.positionsCopy().first().yesterdayVolume, 5);
    EXPECT_EQ(book.positionsCopy().first().todayVolume, 0);
    EXPECT_EQ(book.fundsCopy().tradingDay, "20240103");
    EXPECT_FALSE(book.rollTo("20240103", &instruments)) << "once per day";
    EXPECT_FALSE(book.takeFill(fill("2", "20240102"))) << "a fill of books that are gone";
    EXPECT_TRUE(book.takeFill(fill("1", "20240103"))) << "the new day numbers its fills afresh";
}

// The market's day prompts the broker to be asked, again at a growing pause
// while the account's day lags behind it, and no more once it follows.
TEST(LOCTradingDayKeeperTest, TheMarketsDayIsAskedAfterAtAGrowingPause)
{
    LOCAccountBook book;
    book.accountLedger().takeLogin("20240102", {});
    LOCTradingDayKeeper keeper(book);
    const qint64 s = 1000000;
    EXPECT_FALSE(keeper.marketDay(20240102, 0)) << "the account's own day";
    ASSERT_TRUE(keeper.marketDay(20240103, 0));
    EXPECT_FALSE(keeper.marketDay(20240103, 0)) << "asked already";
    qint64 now = 0;
    for (const int pause : {1, 2, 4, 8, 16, 32, 60, 60}) {
        EXPECT_FALSE(keeper.askDue(now + pause * s - 1)) << pause;
        now += pause * s;
        EXPECT_TRUE(keeper.askDue(now)) << pause;
    }
    ASSERT_TRUE(keeper.roll("20240103", nullptr));
    EXPECT_FALSE(keeper.askDue(now + 3600 * s));
    EXPECT_EQ(keeper.nextAskUs(), -1);
    EXPECT_FALSE(keeper.roll("20240103", nullptr));
}

// The adapter tells a day before the record of it: an answer waits behind
// that change until the book is rolled.
TEST(LOCTradingDayKeeperTest, AnAnswerWaitsBehindADayTheAdapterTold)
{
    LOCAccountBook book;
    book.accountLedger().takeLogin("20240102", {});
    LOCTradingDayKeeper keeper(book);
    EXPECT_FALSE(keeper.answerWaitsBehindDay());
    keeper.adapterDay(20240103);
    keeper.adapterDay(20240101);
    EXPECT_TRUE(keeper.answerWaitsBehindDay());
    ASSERT_TRUE(keeper.roll("20240103", nullptr));
    EXPECT_FALSE(keeper.answerWaitsBehindDay());
}

TEST(LOCStaleFiguresTest, EachFigureSaysItsStartAndEndOnce)
{
    LOCStaleFigures figures;
    const QDateTime at = QDateTime::fromString("2024-01-02T10:31:05", Qt::ISODate);
    EXPECT_FALSE(figures.taken(LOCStaleFigures::Funds)) << "current already";
    EXPECT_TRUE(figures.notTaken(LOCStaleFigures::Funds, at));
    EXPECT_FALSE(figures.notTaken(LOCStaleFigures::Funds, at.addSecs(5))) << "said once";
    EXPECT_FALSE(figures.since(LOCStaleFigures::Positions).isValid());
    QDateTime since;
    EXPECT_TRUE(figures.taken(LOCStaleFigures::Funds, &since));
    EXPECT_EQ(since, at);
    EXPECT_FALSE(figures.since(LOCStaleFigures::Funds).isValid());
}

} // namespace
