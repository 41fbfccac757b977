/*
 * Checks how an account's book takes in what the broker tells of it: order returns, order lists,
 * fills and the change of the trading day. Most tests put one order into a fresh book, feed it a
 * second report through one of the book's entry points, and compare both the reported outcome and
 * the order then kept. The day test also shares an AccountLedger with the book, to show that the
 * two move together. Two smaller tests call the rule for late average prices and the record of
 * stale figures directly, without a book.
 */
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCStaleFigures.h"
#include "support/OrderReportCases.h"

#include <gtest/gtest.h>

namespace {

// The order is for 2 lots throughout, and the remainder is 2 less the traded lots even for a
// cancelled order. volumeNotFilled keeps its default, so a test that needs it sets it itself.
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

// One lot that carries no order reference of its own; a test that books it against an order passes
// the order key separately.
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

// The total is derived from its two parts, so held(3, 2) is a position of 5 lots.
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

// A return moves the kept order only when it tells of a newer state: the
// one table of the rule.
TEST(LOCAccountBookTest, AReturnMovesTheOrderOnlyWhenItTellsOfANewerState)
{
    const std::vector<OrderReportCase> &cases = orderReportCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const OrderReportCase &c = cases[i];
        SCOPED_TRACE(c.name);
        // A new book for each case keeps an earlier order from influencing the outcome.
        LOCAccountBook book;
        const QString key = QString("8|1|%1").arg(i);
        LOCAccountBook::OrderReturn held;
        held.order = OrderReportCase::orderOf(key, c.held);
        LOCOrderModel booked;
        // The first return of an unknown key has to add the order, or the second would not be
        // measured against a held state. The empty callback contributes nothing to the order.
        ASSERT_EQ(book.bookOrderReturn(held, [](LOCOrderModel &) {}, booked), LOCAccountBook::OrderAdded);
        LOCAccountBook::OrderReturn report;
        report.order = OrderReportCase::orderOf(key, c.report);
        // The message serves as a marker: finding it on the kept order afterwards shows that the
        // report was merged, independently of the returned outcome.
        report.order.statusMessage = "reported";
        report.cancelled = c.report.status == LOCTradeOrderStatusType_Canceled;
        const LOCAccountBook::OrderOutcome outcome = book.bookOrderReturn(report, [](LOCOrderModel &) {}, booked);
        EXPECT_EQ(outcome != LOCAccountBook::OrderUnchanged, c.newer);
        ASSERT_TRUE(book.orderOf(key, booked));
        EXPECT_EQ(booked.statusMessage == "reported", c.newer);
        // A newer report never lowers the traded volume: with 2 lots held and a newer report of 1,
        // 2 is expected. A report that is not newer leaves the held volume alone.
        EXPECT_EQ(booked.volumeTraded, c.newer ? std::max(c.held.volumeTraded, c.report.volumeTraded)
                                               : c.held.volumeTraded);
    }
}

// The broker's order list of the ready state: an order it tells of moves on
// by the same rule, one it adds is added, a working order it lacks is ended
// by the client, marked so (the broker lists every order of its day), and
// one that brings only the traded average price sets it.
TEST(LOCAccountBookTest, AListMovesOnWhatItTellsOfAndEndsTheWorkingOrdersItLacks)
{
    struct Case
    {
        const char *name;
        QList<LOCOrderModel> listed;
        // Sizes of the three result lists after the first merge of the list.
        int added, updated, ended;
        LOCTradeOrderStatusType keptAfter;
        double priceAfter;
    };
    const LOCOrderModel working = order("k", LOCTradeOrderStatusType_NoTrade, 0);
    // The lagging code shows that volume outweighs status: NoTrade with 2 of 2 lots traded is kept
    // as AllTraded. A repeated identical state still counts as updated, as the fourth case shows,
    // while the same state without an orderSysId counts as older and changes nothing.
    const Case cases[] = {
        {"a later state", {order("k", LOCTradeOrderStatusType_PartTraded, 1)}, 0, 1, 0,
         LOCTradeOrderStatusType_PartTraded, 0.0},
        {"an older state", {order("k", LOCTradeOrderStatusType_NoTrade, 0, "")}, 0, 0, 0,
         LOCTradeOrderStatusType_NoTrade, 0.0},
        {"a lagging status code", {order("k", LOCTradeOrderStatusType_NoTrade, 2)}, 0, 1, 0,
         LOCTradeOrderStatusType_AllTraded, 0.0},
        {"an order not kept", {working, order("x", LOCTradeOrderStatusType_NoTrade, 0)}, 1, 1, 0,
         LOCTradeOrderStatusType_NoTrade, 0.0},
        {"the working order lacking", {order("x", LOCTradeOrderStatusType_NoTrade, 0)}, 1, 0, 1,
         LOCTradeOrderStatusType_Canceled, 0.0},
        {"only the price", {order("k", LOCTradeOrderStatusType_NoTrade, 0, "1001", 3901.5)}, 0, 1, 0,
         LOCTradeOrderStatusType_NoTrade, 3901.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCAccountBook book;
        // The book starts with the one working order k; the day of 0 means that this list carries
        // none.
        book.takeOrderList({working}, {}, true, 0);
        const LOCAccountBook::MergedOrders merged = book.mergeOrderList(c.listed);
        EXPECT_EQ(merged.added.size(), c.added);
        EXPECT_EQ(merged.updated.size(), c.updated);
        EXPECT_EQ(merged.ended.size(), c.ended);
        LOCOrderModel kept;
        ASSERT_TRUE(book.orderOf("k", kept));
        EXPECT_EQ(kept.status, c.keptAfter);
        EXPECT_EQ(kept.tradedAveragePrice, c.priceAfter);
        // Only the book's own end is marked as the client's: the broker told
        // nothing of it.
        EXPECT_EQ(kept.endInferred, c.ended > 0);
        // Guards first(), which needs a non-empty list. The message says that the order is no
        // longer in the broker's order list.
        if (c.ended > 0) {
            EXPECT_EQ(merged.ended.first().statusMessage, QString("柜台的报单列表中已无此报单"));
            EXPECT_TRUE(merged.ended.first().endInferred);
        }
        // The same list again adds and ends nothing more.
        const LOCAccountBook::MergedOrders again = book.mergeOrderList(c.listed);
        // Updates are left unchecked here, because an order listed again in the same state may
        // count as one.
        EXPECT_TRUE(again.added.isEmpty());
        EXPECT_TRUE(again.ended.isEmpty());
    }
}

// A working order the list lacks is ended by the client: nothing of the
// broker's told its end. The broker's later word of the order (a return, a
// list that holds it, a fill) replaces the end, said as such (resumed);
// another list that lacks it changes nothing. An end the broker told stays.
TEST(LOCAccountBookTest, AnEndTheClientInferredGivesWayToTheBrokersLaterWord)
{
    // The ways in which later word can reach the book. CancelReturn takes the path of Return with
    // the cancelled flag set; ListLackingIt merges a list without order k.
    enum Door { Return, CancelReturn, List, ListLackingIt, Fill };
    struct Case
    {
        const char *name;
        // The order's end: inferred from a list that lacked it, or the
        // broker's cancel.
        bool inferred;
        Door door;
        // Has no effect for Fill, which passes on just the traded lots, nor for ListLackingIt,
        // which does not list the order.
        LOCTradeOrderStatusType reported;
        int traded;
        bool resumed;
        LOCTradeOrderStatusType keptAfter;
        // Tells apart two ends with the same status: Canceled with true is the client's inference,
        // Canceled with false the broker's word. The broker's cancel therefore clears the mark
        // without resuming the order.
        bool endInferredAfter;
    };
    constexpr auto NoTrade = LOCTradeOrderStatusType_NoTrade;
    constexpr auto PartTraded = LOCTradeOrderStatusType_PartTraded;
    constexpr auto AllTraded = LOCTradeOrderStatusType_AllTraded;
    constexpr auto Canceled = LOCTradeOrderStatusType_Canceled;
    const Case cases[] = {
        {"a return of the order working", true, Return, NoTrade, 0, true, NoTrade, false},
        {"a return of the order traded", true, Return, AllTraded, 2, true, AllTraded, false},
        {"the broker's cancel", true, CancelReturn, Canceled, 0, false, Canceled, false},
        {"a list that holds it working", true, List, NoTrade, 0, true, NoTrade, false},
        {"a list that holds it traded", true, List, AllTraded, 2, true, AllTraded, false},
        {"a list that lacks it again", true, ListLackingIt, NoTrade, 0, false, Canceled, true},
        {"a fill of it", true, Fill, PartTraded, 1, true, PartTraded, false},
        // The ordinary twins: the broker ended it.
        {"the broker's end, then a return of it working", false, Return, NoTrade, 0, false, Canceled, false},
        {"the broker's end, then a list that holds it working", false, List, NoTrade, 0, false, Canceled, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCAccountBook book;
        LOCOrderModel working = order("k", NoTrade, 0);
        // Nothing is traded yet, so both lots are still unfilled; order() does not set this field.
        working.volumeNotFilled = working.volume;
        book.takeOrderList({working}, {}, true, 0);
        if (c.inferred) {
            // A list that holds just x makes the book end k by inference, and also adds x to the
            // book.
            ASSERT_EQ(book.mergeOrderList({order("x", NoTrade, 0, "1002")}).ended.size(), 1);
        } else {
            // The twin setup: here the broker itself reports the cancel, so later reports of a
            // working order must not revive it.
            LOCAccountBook::OrderReturn cancel;
            cancel.order = order("k", Canceled, 0);
            cancel.cancelled = true;
            LOCOrderModel booked;
            ASSERT_EQ(book.bookOrderReturn(cancel, [](LOCOrderModel &) {}, booked), LOCAccountBook::OrderCancelled);
        }
        bool resumed = false;
        const LOCOrderModel reported = order("k", c.reported, c.traded);
        switch (c.door) {
        case Return:
        case CancelReturn: {
            LOCAccountBook::OrderReturn returned;
            returned.order = reported;
            returned.cancelled = c.door == CancelReturn;
            LOCOrderModel booked;
            resumed = book.bookOrderReturn(returned, [](LOCOrderModel &) {}, booked) == LOCAccountBook::OrderResumed;
            break;
        }
        case List:
        case ListLackingIt: {
            // The other order the first list held is listed again.
            QList<LOCOrderModel> listed;
            // In the inferred cases x is in the book and working. Left out of this list, it would
            // be ended too and break the check below that nothing ends.
            if (c.inferred)
                listed.append(order("x", NoTrade, 0, "1002"));
            if (c.door == List)
                listed.append(reported);
            const LOCAccountBook::MergedOrders merged = book.mergeOrderList(listed);
            resumed = !merged.resumed.isEmpty();
            // Holds for ListLackingIt as well: an order that has already ended is not ended a
            // second time.
            EXPECT_TRUE(merged.ended.isEmpty());
            break;
        }
        case Fill: {
            LOCTradeModel traded = fill("7", "20240103");
            traded.volume = c.traded;
            LOCAccountBook::BookedFill booked;
            // AllLists says that the login's lists have all been answered before this fill, so
            // none of them counts it already and it must move the order. One lot of two leaves k
            // at PartTraded.
            ASSERT_TRUE(book.bookFill({traded, "rb2405"}, "k", LOCAccountBook::AllLists, booked));
            EXPECT_TRUE(booked.orderMoved);
            resumed = booked.orderResumed;
            break;
        }
        }
        EXPECT_EQ(resumed, c.resumed);
        LOCOrderModel kept;
        ASSERT_TRUE(book.orderOf("k", kept));
        EXPECT_EQ(kept.status, c.keptAfter);
        EXPECT_EQ(kept.endInferred, c.endInferredAfter);
        // The traded volume is compared just for orders that did not stay cancelled; a report the
        // book turned down has no say in it.
        if (c.keptAfter != Canceled)
            EXPECT_EQ(kept.volumeTraded, c.traded);
    }
}

// The final status can arrive before the fill's average price. Such a late return is no newer
// state, yet its price must not be lost, so a separate check picks it out. It holds when the
// traded lots are equal and above zero and the return brings a non-zero price that differs from
// the held one.
TEST(LOCBookOrdersTest, AFillsReturnAfterTheFinalOneBringsOnlyItsAveragePrice)
{
    constexpr auto PartTraded = LOCTradeOrderStatusType_PartTraded;
    constexpr auto AllTraded = LOCTradeOrderStatusType_AllTraded;
    constexpr auto Canceled = LOCTradeOrderStatusType_Canceled;
    struct Case
    {
        const char *name;
        LOCTradeOrderStatusType heldStatus;
        int heldTraded;
        double heldAverage;
        LOCTradeOrderStatusType status;
        int traded;
        double average;
        bool priceOnly;
    };
    // A price of zero means none was sent, while a negative one is real for a spread: -5.0 has to
    // pass, so the sign cannot serve as the test. The status may differ, as in the second case,
    // where PartTraded with 1 lot follows a cancel with 1 lot traded.
    const Case cases[] = {
        {"the completing fill after the all-traded return", AllTraded, 2, 0.0, AllTraded, 2, 3795.0, true},
        {"a fill after the cancel of the rest", Canceled, 1, 0.0, PartTraded, 1, 3800.0, true},
        {"a spread's negative average", AllTraded, 1, 0.0, AllTraded, 1, -5.0, true},
        {"the price known already", AllTraded, 2, 3795.0, AllTraded, 2, 3795.0, false},
        {"no price", AllTraded, 2, 3795.0, AllTraded, 2, 0.0, false},
        {"fewer traded: an older state", AllTraded, 2, 0.0, PartTraded, 1, 3800.0, false},
        {"nothing traded", Canceled, 0, 0.0, Canceled, 0, 3800.0, false},
        {"newer: merged whole instead", PartTraded, 1, 3800.0, AllTraded, 2, 3795.0, false},
    };
    for (const Case &c : cases) {
        LOCOrderModel held;
        held.orderSysId = "1000001";
        held.status = c.heldStatus;
        held.volumeTraded = c.heldTraded;
        held.tradedAveragePrice = c.heldAverage;
        // Copying the held order keeps its orderSysId, so the two differ just in the three fields
        // set next.
        LOCOrderModel returned = held;
        returned.status = c.status;
        returned.volumeTraded = c.traded;
        returned.tradedAveragePrice = c.average;
        EXPECT_EQ(LOCBookOrders::bringsOnlyTradedAveragePrice(held, returned), c.priceOnly) << c.name;
    }
}

// A new day is one roll of the book: no order or fill of the day before, its
// lots yesterday's, the ledger on that day; what the roll left waits for the
// unit's "day changed" event once.
TEST(LOCAccountBookTest, ANewDayIsOneRollOfTheBookAndItsLedger)
{
    // Book and ledger are both put on 20240102 before anything is booked, so that the roll has an
    // old day to leave.
    LOCAccountBook book;
    const auto ledger = std::make_shared<AccountLedger>();
    book.setLedger(ledger);
    ASSERT_TRUE(ledger->takeLogin("20240102", {}).known.isEmpty());
    book.setDay(20240102);
    book.takeLoginPositions({held(3, 2)}, {}, 20240102);
    book.takeOrderList({order("k", LOCTradeOrderStatusType_NoTrade, 0)}, {}, true, 20240102);
    book.takeTradeList({fill("1", "20240102")}, true, 20240102);
    // Enters trade id 1 in the ledger under the old day; the last check takes the same id again
    // under the new one.
    ASSERT_TRUE(ledger->takeFill(fill("1", "20240102")));

    // Without a roll there is nothing to hand over. The output pointers may be null when the
    // caller wants just the answer.
    EXPECT_FALSE(book.takeRolled(20240103, nullptr, nullptr)) << "no roll yet";
    book.rollTo(20240103);
    // The ledger was not called directly: rolling the book carried it along to the new day.
    EXPECT_EQ(ledger->day(), 20240103);
    EXPECT_EQ(book.day(), 20240103);
    QStringList instruments;
    LOCNewDayBook rolled;
    ASSERT_TRUE(book.takeRolled(20240103, &instruments, &rolled));
    // Named once, although the order, the fill and the position are all of this instrument.
    EXPECT_EQ(instruments, QStringList{"rb2405"});
    EXPECT_TRUE(rolled.orders.isEmpty());
    EXPECT_TRUE(rolled.trades.isEmpty());
    ASSERT_EQ(rolled.positions.size(), 1);
    // The 3 lots of yesterday and the 2 of today become 5 of yesterday.
    EXPECT_EQ(rolled.positions.first().yesterdayVolume, 5);
    EXPECT_EQ(rolled.positions.first().todayVolume, 0);
    EXPECT_FALSE(book.takeRolled(20240103, &instruments, &rolled)) << "once";
    // Handing over the rolled state does not empty the book: its own copies still show the new day
    // with the 5 lots.
    EXPECT_TRUE(book.ordersCopy().isEmpty());
    EXPECT_TRUE(book.tradesCopy().isEmpty());
    EXPECT_EQ(book.positionsCopy().first().yesterdayVolume, 5);
    EXPECT_EQ(book.fundsCopy().tradingDay, "20240103");
    // Rolling to the day the book is already on is not a roll, so no second event becomes due.
    book.rollTo(20240103);
    EXPECT_FALSE(book.takeRolled(20240103, nullptr, nullptr)) << "the book is on that day already";
    EXPECT_FALSE(ledger->takeFill(fill("2", "20240102"))) << "a fill of books that are gone";
    EXPECT_TRUE(ledger->takeFill(fill("1", "20240103"))) << "the new day numbers its fills afresh";
}

// Each figure is either current or stale since a given time. notTaken() returns true when it
// starts a stale period and taken() when it ends one, so a caller can report each change once.
TEST(LOCStaleFiguresTest, EachFigureSaysItsStartAndEndOnce)
{
    LOCStaleFigures figures;
    const QDateTime at = QDateTime::fromString("2024-01-02T10:31:05", Qt::ISODate);
    EXPECT_FALSE(figures.taken(LOCStaleFigures::Funds)) << "current already";
    EXPECT_TRUE(figures.notTaken(LOCStaleFigures::Funds, at));
    // A second failure 5 seconds later neither reports again nor moves the start, which is why
    // since equals at further down.
    EXPECT_FALSE(figures.notTaken(LOCStaleFigures::Funds, at.addSecs(5))) << "said once";
    // Figures are tracked separately: stale funds leave the positions current, which an invalid
    // time expresses.
    EXPECT_FALSE(figures.since(LOCStaleFigures::Positions).isValid());
    QDateTime since;
    EXPECT_TRUE(figures.taken(LOCStaleFigures::Funds, &since));
    EXPECT_EQ(since, at);
    EXPECT_FALSE(figures.since(LOCStaleFigures::Funds).isValid());
}

} // namespace
