#include "localctp/localunit/LOCAccountBook.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/InstrumentModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr auto Buy = LOCTradeDirectionType_Buy;
constexpr auto Sell = LOCTradeDirectionType_Sell;

// The orders of the cases, each filled whole by one fill: A, B and C sell
// one lot of the long side to close it, O sells two to open the short side.
struct CaseOrder
{
    char name;
    LOCTradeOffsetType offset;
    int lots;
};

constexpr CaseOrder kOrders[] = {
    {'A', LOCTradeOffsetType_Close, 1},
    {'B', LOCTradeOffsetType_Close, 1},
    {'C', LOCTradeOffsetType_Close, 1},
    {'O', LOCTradeOffsetType_Open, 2},
};

CaseOrder caseOrder(char name)
{
    for (const CaseOrder &o : kOrders) {
        if (o.name == name)
            return o;
    }
    return CaseOrder{name, LOCTradeOffsetType_Close, 0};
}

// One event of the broker's, in the order the book hears them: an order's
// "全部成交" return, a position answer of the ready state (its lots of the
// side and the day's lots opened and closed there), a fill's return (and
// whether it moved the lots), the next trading day, a login's position list
// (the lots of the long side, with the lots closed that day).
struct Step
{
    enum Kind { Traded, Answered, Filled, NextDay, LoginList, Asked } kind;
    char order;
    LOCTradeDirectionType side;
    int lots, opened, closed;
    bool moves;
    // The position query asked, resp. answered (0: one the book was not
    // told of).
    int request = 0;
};

Step traded(char order)
{
    return {Step::Traded, order, Buy, 0, 0, 0, false};
}

Step answered(LOCTradeDirectionType side, int lots, int opened, int closed, int request = 0)
{
    return {Step::Answered, 0, side, lots, opened, closed, false, request};
}

Step asked(int request)
{
    return {Step::Asked, 0, Buy, 0, 0, 0, false, request};
}

Step filled(char order, bool moves)
{
    return {Step::Filled, order, Buy, 0, 0, 0, moves};
}

Step nextDay()
{
    return {Step::NextDay, 0, Buy, 0, 0, 0, false};
}

Step loginList(int lots, int closed)
{
    return {Step::LoginList, 0, Buy, lots, 0, closed, false};
}

// The book of an account that held 3 rb2405 long of yesterday at its login.
class LOCFillsAnsweredFirstTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstrumentModel rb;
        rb.instrumentID = "rb2405";
        rb.productID = "rb";
        rb.exchange = "SHFE";
        rb.volumeMultiple = 10;
        MarketInstrumentManager::instance()->setInstruments({rb});
    }

    void loggedIn()
    {
        book = std::make_unique<LOCAccountBook>();
        book->setDay(20240105);
        book->takeLoginPositions({position(Buy, 3)}, {{"rb2405", Buy, 0, 0}}, 20240105);
    }

    static LOCInvestorPositionModel position(LOCTradeDirectionType side, int lots)
    {
        LOCInvestorPositionModel p;
        p.instrumentId = "rb2405";
        p.direction = side;
        p.position = lots;
        p.yesterdayVolume = side == Buy ? lots : 0;
        p.todayVolume = side == Buy ? 0 : lots;
        return p;
    }

    static QString keyOf(char order) { return QString("5|1|%1").arg(QChar(order)); }

    void take(const Step &step)
    {
        const CaseOrder o = caseOrder(step.order);
        switch (step.kind) {
        case Step::Traded: {
            LOCAccountBook::OrderReturn done;
            done.order.orderKey = keyOf(o.name);
            done.order.status = LOCTradeOrderStatusType_AllTraded;
            done.order.volumeTraded = o.lots;
            done.order.orderSysId = QString::number(int(o.name));
            LOCOrderModel booked;
            ASSERT_EQ(book->bookOrderReturn(done, [&](LOCOrderModel &known) {
                known.instrumentId = "rb2405";
                known.direction = Sell;
                known.offset = o.offset;
                known.volume = o.lots;
                known.volumeNotFilled = o.lots;
            }, booked), LOCAccountBook::OrderAdded);
            break;
        }
        case Step::Answered:
            book->mergePositions({position(step.side, step.lots)}, {{"rb2405", step.side, step.opened, step.closed}},
                                 step.request);
            break;
        case Step::Asked:
            book->positionsAsked(step.request);
            break;
        case Step::Filled: {
            LOCAccountBook::BookedFill booked;
            ASSERT_TRUE(book->bookFill(fillOf(o), keyOf(o.name), LOCAccountBook::AllLists, booked));
            EXPECT_TRUE(booked.tradeBooked);
            EXPECT_TRUE(booked.orderMoved);
            EXPECT_EQ(booked.positionMoved, step.moves) << "fill " << o.name;
            // The same return again changes nothing.
            LOCAccountBook::BookedFill again;
            EXPECT_FALSE(book->bookFill(fillOf(o), keyOf(o.name), LOCAccountBook::AllLists, again));
            break;
        }
        case Step::NextDay:
            book->rollTo(book->day() + 1);
            break;
        case Step::LoginList:
            book->takeLoginPositions({position(Buy, step.lots)}, {{"rb2405", Buy, 0, step.closed}}, book->day());
            break;
        }
    }

    // The steps, in order, on a book just logged in.
    void play(const std::vector<Step> &steps)
    {
        loggedIn();
        for (const Step &step : steps)
            ASSERT_NO_FATAL_FAILURE(take(step));
    }

    LOCAccountBook::FillReturn fillOf(const CaseOrder &o) const
    {
        LOCAccountBook::FillReturn fill;
        fill.instrumentCode = "rb2405";
        fill.trade.tradeIdOfFill = QString(QChar(o.name));
        fill.trade.instrumentId = "rb2405";
        fill.trade.exchangeId = "SHFE";
        fill.trade.tradingDay = QString::number(book->day());
        fill.trade.direction = Sell;
        fill.trade.offset = o.offset;
        fill.trade.volume = o.lots;
        fill.trade.price = 3900.0;
        return fill;
    }

    int held(LOCTradeDirectionType side) const
    {
        LOCInvestorPositionModel p;
        return book->positionOf("rb2405", side, p) ? p.position : 0;
    }

    // The lots of the side as the broker holds them (holdingsCopy).
    int heldAtBroker(LOCTradeDirectionType side) const
    {
        int lots = 0;
        for (const LOCInvestorPositionModel &p : book->holdingsCopy().positions) {
            if (p.instrumentId == "rb2405" && p.direction == side)
                lots += p.position;
        }
        return lots;
    }

    std::unique_ptr<LOCAccountBook> book;
};

// A position answer that came between an order's "全部成交" return and the
// fill's return counted the fill already: the fill's return moves the lots
// no further. Only lots both the answer and the orders tell of count so,
// and only as many of the side's next fills.
TEST_F(LOCFillsAnsweredFirstTest, AnAnswerCountsOnlyTheFillsBothItAndTheOrdersTellOf)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        LOCTradeDirectionType side;
        int held;
    };
    const Case cases[] = {
        {"the fill's return before the answer", {traded('A'), filled('A', true), answered(Buy, 2, 0, 1)}, Buy, 2},
        {"an answer between the order's return and the fill's",
         {traded('A'), answered(Buy, 2, 0, 1), filled('A', false)}, Buy, 2},
        {"an answer before the order traded", {answered(Buy, 3, 0, 0), traded('A'), filled('A', true)}, Buy, 2},
        {"an answer that lags behind the order's return",
         {traded('A'), answered(Buy, 3, 0, 0), filled('A', true)}, Buy, 2},
        {"an answer between two orders' returns",
         {traded('A'), answered(Buy, 2, 0, 1), traded('B'), filled('A', false), filled('B', true)}, Buy, 1},
        {"an answer counting lots no order told of",
         {traded('A'), answered(Buy, 1, 0, 2), filled('A', false), traded('C'), filled('C', true)}, Buy, 0},
        {"a later answer counting one more",
         {traded('A'), answered(Buy, 2, 0, 1), traded('B'), answered(Buy, 1, 0, 2), filled('A', false),
          filled('B', false)},
         Buy, 1},
        {"an open the answer adds", {traded('O'), answered(Sell, 2, 2, 0), filled('O', false)}, Sell, 2},
        // What an answer counted goes with the lists it was of.
        {"a new day", {traded('A'), answered(Buy, 2, 0, 1), nextDay(), traded('C'), filled('C', true)}, Buy, 1},
        {"a login's position list", {traded('A'), answered(Buy, 2, 0, 1), loginList(2, 1), traded('C'),
                                      filled('C', true)}, Buy, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(play(c.steps));
        EXPECT_EQ(held(c.side), c.held);
    }
}

// A front makes a position answer as the query comes and may send it after
// the returns of fills made since: the position keeps what those fills made
// of it. An answer is older only where the fills the book took after its
// query was asked make up what it lacks; any other answer is the broker's
// word and sets the lots.
TEST_F(LOCFillsAnsweredFirstTest, AnAnswerOlderThanTheFillsTheBookHoldsLeavesTheirLots)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        int held;
    };
    const Case cases[] = {
        {"made before a close, sent after its fill",
         {asked(7), traded('A'), filled('A', true), answered(Buy, 3, 0, 0, 7)}, 2},
        {"made between two closes' fills",
         {asked(7), traded('A'), filled('A', true), traded('B'), filled('B', true), answered(Buy, 2, 0, 1, 7)}, 1},
        {"made before the closes of every lot", {asked(7), traded('A'), filled('A', true), traded('B'),
                                                  filled('B', true), traded('C'), filled('C', true),
                                                  answered(Buy, 3, 0, 0, 7)},
         0},
        {"made after the fill", {asked(7), traded('A'), filled('A', true), answered(Buy, 2, 0, 1, 7)}, 2},
        {"correcting lots the fills agree with", {asked(7), answered(Buy, 1, 0, 0, 7)}, 1},
        {"of a query asked after the fill", {traded('A'), filled('A', true), asked(7), answered(Buy, 3, 0, 0, 7)}, 3},
        {"of another query", {asked(7), traded('A'), filled('A', true), answered(Buy, 3, 0, 0, 8)}, 3},
        {"of a query asked the day before",
         {asked(7), traded('A'), filled('A', true), nextDay(), answered(Buy, 3, 0, 0, 7)}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(play(c.steps));
        EXPECT_EQ(held(Buy), c.held);
    }
}

// A close whose order return says it traded has left the broker's
// position before its fill comes: the lots a new close may take count it,
// as the book's own lots will once the fill is in. What a position answer
// counted of it already is not taken twice; an open adds nothing before its
// fill.
TEST_F(LOCFillsAnsweredFirstTest, TheLotsTheBrokerHoldsLackClosesTradedBeforeTheirFills)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        LOCTradeDirectionType side;
        int booked, atBroker;
    };
    const Case cases[] = {
        {"nothing traded", {}, Buy, 3, 3},
        {"a close traded, its fill not come", {traded('A')}, Buy, 3, 2},
        {"two closes traded, one fill come", {traded('A'), traded('B'), filled('A', true)}, Buy, 2, 1},
        {"every lot closed, no fill come", {traded('A'), traded('B'), traded('C')}, Buy, 3, 0},
        {"an answer counted the close", {traded('A'), answered(Buy, 2, 0, 1)}, Buy, 2, 2},
        {"an answer counted one of two closes", {traded('A'), answered(Buy, 2, 0, 1), traded('B')}, Buy, 2, 1},
        {"the fill came", {traded('A'), filled('A', true)}, Buy, 2, 2},
        {"an open traded", {traded('O')}, Sell, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(play(c.steps));
        EXPECT_EQ(held(c.side), c.booked);
        EXPECT_EQ(heldAtBroker(c.side), c.atBroker);
    }
}

} // namespace
