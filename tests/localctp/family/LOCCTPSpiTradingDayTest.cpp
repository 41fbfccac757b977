#include "SpiAnswerFixture.h"

#include <gtest/gtest.h>

namespace {

// The trading day of the account's book as the adapter applies the broker's
// records to it: a later day met in a return, in the funds or a position
// answer, or among the lists of a login.
template <class Adapter>
class LOCCTPSpiTradingDayTest : public LOCCTPSpiOrderFlowTest<Adapter>
{
protected:
    static constexpr bool rolls = Adapter::Traits::rollsTradingDay;

    typename Adapter::Traits::TradingAccountField funds(const char *day)
    {
        auto record = zeroed<typename Adapter::Traits::TradingAccountField>();
        put(record.AccountID, "880001");
        put(record.TradingDay, day);
        put(record.CurrencyID, this->overseas ? "" : "CNY");
        record.PreBalance = 1000000.0;
        return record;
    }

    // The kept long rb2405 lots.
    void holdLong(int yesterday, int today)
    {
        LOCInvestorPositionModel held;
        held.instrumentId = this->rb();
        held.direction = LOCTradeDirectionType_Buy;
        held.yesterdayVolume = yesterday;
        held.todayVolume = today;
        held.position = yesterday + today;
        this->spi.book.takeLoginPositions({held}, {}, 0);
    }

    // The unit's funds query answered on one day, then its position query
    // (three long rb2405, of which today's) on another.
    void answerFundsAndPositions(const char *fundsDay, const char *positionsDay, int today)
    {
        auto money = funds(fundsDay);
        this->spi.OnRspQryTradingAccount(&money, nullptr, 1, true);
        auto lots = this->position("rb2405", '2', 3, today, 100.0);
        put(lots.TradingDay, positionsDay);
        this->spi.OnRspQryInvestorPosition(&lots, nullptr, 2, true);
    }

    LOCInvestorPositionModel keptPosition(typename Adapter::Spi &spi)
    {
        const LOCAccountBook::Lists lists = spi.book.lists();
        for (const LOCInvestorPositionModel &p : lists.positions) {
            if (p.instrumentId == this->rb() && p.direction == LOCTradeDirectionType_Buy)
                return p;
        }
        return LOCInvestorPositionModel();
    }
};

TYPED_TEST_SUITE(LOCCTPSpiTradingDayTest, Adapters);


// The front stays connected into the next trading day. Its first return
// rolls the books, as a login of that day would list them, before it is
// booked: no order or fill of the day before, every lot yesterday's; the
// day's fills are numbered afresh. A return of the day before comes too
// late for any book.
TYPED_TEST(LOCCTPSpiTradingDayTest, ALaterTradingDayRollsTheBooksBeforeItsReturn)
{
    this->spi.book.setDay(20240105);
    auto yesterday = this->order("S1", "20240105", "21:00:00", 5);
    put(yesterday.TradingDay, "20240105");
    this->spi.OnRtnOrder(&yesterday);
    auto bought = this->fill("1", "S1", '0', '0', 2, 100.0);
    put(bought.TradingDay, "20240105");
    this->spi.OnRtnTrade(&bought);
    this->forget();

    auto today = this->order("S9", "20240108", "09:00:00", 5);
    put(today.TradingDay, "20240108");
    put(today.OrderRef, "000200");
    this->spi.OnRtnOrder(&today);
    auto repeated = this->fill("1", "S9", '0', '0', 1, 101.0, "000200");
    put(repeated.TradingDay, "20240108");
    this->spi.OnRtnTrade(&repeated);
    auto late = this->fill("2", "S1", '0', '0', 1, 100.0);
    put(late.TradingDay, "20240105");
    this->spi.OnRtnTrade(&late);

    const LOCAccountBook::Lists lists = this->spi.book.lists();
    if constexpr (!TypeParam::Traits::rollsTradingDay) {
        EXPECT_FALSE(this->calls().contains("day 20240108"));
        EXPECT_EQ(lists.orders.size(), 2);
        return;
    }
    EXPECT_EQ(this->calls(), (QStringList{"day 20240108", "rtnOrder 1 0", "position 2 3", "rtnOrder 0 1", "trade 1"}));
    ASSERT_EQ(lists.orders.size(), 1);
    EXPECT_EQ(lists.orders.first().orderSysId, "S9");
    ASSERT_EQ(lists.trades.size(), 1);
    EXPECT_EQ(lists.trades.first().tradingDay, "20240108");
    ASSERT_EQ(lists.positions.size(), 1);
    EXPECT_EQ(lists.positions.first().yesterdayVolume, 2);
    EXPECT_EQ(lists.positions.first().todayVolume, 1);
    EXPECT_EQ(this->spi.book.day(), 20240108);
}

// The front stays connected into the next trading day, and the first word
// of it is an answer of the unit's own queries: the funds, or a position.
// The books roll before the answer is taken and handed on, and the unit
// hears of the day first.
TYPED_TEST(LOCCTPSpiTradingDayTest, AFundsOrPositionAnswerOfALaterDayRollsTheBooksFirst)
{
    this->spi.book.setDay(20240105);
    auto working = this->order("S1", "20240105", "21:00:00", 5);
    put(working.TradingDay, "20240105");
    this->spi.OnRtnOrder(&working);
    this->holdLong(2, 1);
    this->forget();

    this->answerFundsAndPositions("20240108", "20240109", 0);

    if constexpr (!TestFixture::rolls) {
        EXPECT_EQ(this->calls(), (QStringList{"funds 0", "positions 0"}));
        const LOCAccountBook::Lists lists = this->spi.book.lists();
        EXPECT_EQ(lists.orders.size(), 1);
        return;
    }
    EXPECT_EQ(this->calls(), (QStringList{"day 20240108", "funds 0", "day 20240109", "positions 0"}));
    EXPECT_EQ(this->spi.book.day(), 20240109);
    {
        const LOCAccountBook::Lists lists = this->spi.book.lists();
        EXPECT_TRUE(lists.orders.isEmpty());
    }
    const LOCInvestorPositionModel kept = this->keptPosition(this->spi);
    EXPECT_EQ(kept.yesterdayVolume, 3);
    EXPECT_EQ(kept.todayVolume, 0);
}

// A funds or position answer of a day the books have left (asked before a
// return of the new day rolled them) is not taken: the books would get the
// day before's lots and money back. The unit's query ends as a failure and
// asks again.
TYPED_TEST(LOCCTPSpiTradingDayTest, AnAnswerOfADayTheBooksLeftIsNotTaken)
{
    this->spi.book.setDay(20240108);
    LOCTradingAccountModel funds;
    funds.tradingDay = "20240108";
    funds.deposit = 5.0;
    this->spi.book.takeFunds(funds, false);
    this->holdLong(3, 0);
    this->forget();

    this->answerFundsAndPositions("20240105", "20240105", 1);

    if constexpr (!TestFixture::rolls) {
        EXPECT_EQ(this->calls(), (QStringList{"funds 0", "positions 0"}));
        return;
    }
    EXPECT_EQ(this->calls(), (QStringList{QString::fromUtf8("funds -100 应答中没有账户的当日资金"),
                                          QString::fromUtf8("positions -100 应答的持仓早于账户当前的交易日")}));
    EXPECT_EQ(this->spi.book.day(), 20240108);
    const LOCInvestorPositionModel kept = this->keptPosition(this->spi);
    EXPECT_EQ(kept.yesterdayVolume, 3);
    EXPECT_EQ(kept.todayVolume, 0);
    const LOCAccountBook::Lists lists = this->spi.book.lists();
    EXPECT_EQ(lists.funds.tradingDay, "20240108");
    EXPECT_DOUBLE_EQ(lists.funds.deposit, 5.0);
}

// The broker's day changes while a login's lists come: the funds and the
// positions (and maybe the orders) are answered on the day before, the later
// lists on the new day, and yesterday's private topic is still being
// replayed. The login is of the new day: its positions are those of the new
// day (yesterday's lots, and the new day's fill the position list could not
// count), its orders and fills the new day's, and the day before's returns
// take nothing.
TYPED_TEST(LOCCTPSpiTradingDayTest, ALoginWhoseDayChangesAmongItsListsIsOfTheLatestDay)
{
    for (const bool ordersOfTheDayBefore : {false, true}) {
        SCOPED_TRACE(ordersOfTheDayBefore ? "the day changes before the trade list"
                                          : "the day changes before the order list");
        typename TestFixture::LoggingIn login;
        login.spi.book.setDay(20240105);
        auto money = this->funds("20240105");
        login.spi.OnRspQryTradingAccount(&money, nullptr, 1, true);
        // Three long, one bought that day.
        auto lots = this->position("rb2405", '2', 3, 1, 100.0);
        put(lots.TradingDay, "20240105");
        lots.OpenVolume = 1;
        login.spi.OnRspQryInvestorPosition(&lots, nullptr, 2, true);
        // The day before's working order.
        auto yesterday = this->order("S1", "20240105", "21:00:00", 5);
        put(yesterday.TradingDay, "20240105");
        if (ordersOfTheDayBefore)
            login.spi.OnRspQryOrder(&yesterday, nullptr, 3, true);

        // The new day: an order partly filled, its returns held as the lists
        // come.
        auto order = this->order("S9", "20240108", "09:00:00", 5);
        put(order.TradingDay, "20240108");
        put(order.OrderRef, "000200");
        order.VolumeTraded = 1;
        order.VolumeTotal = 2;
        order.OrderStatus = '1';
        auto fill = this->fill("1", "S9", '0', '0', 1, 101.0, "000200");
        put(fill.TradingDay, "20240108");
        login.spi.OnRtnOrder(&order);
        login.spi.OnRtnTrade(&fill);
        if (!ordersOfTheDayBefore)
            login.spi.OnRspQryOrder(&order, nullptr, 3, true);
        login.spi.OnRspQryTrade(&fill, nullptr, 4, true);
        // The day before's order, replayed late.
        login.spi.OnRtnOrder(&yesterday);

        const LOCLoginAccountInfo info = login.spi.loginThread.enterReadyState();
        LOCInvestorPositionModel listed;
        for (const LOCInvestorPositionModel &p : info.positions)
            listed = p;
        if constexpr (!TestFixture::rolls) {
            EXPECT_EQ(info.tradingDay, "20240105");
            EXPECT_EQ(listed.todayVolume, 1);
            continue;
        }
        EXPECT_EQ(info.tradingDay, "20240108");
        EXPECT_EQ(info.tradingAccount.tradingDay, "20240108");
        EXPECT_EQ(login.spi.book.day(), 20240108);
        EXPECT_EQ(listed.yesterdayVolume, 3);
        EXPECT_EQ(listed.todayVolume, 0);
        EXPECT_EQ(info.orders.size(), ordersOfTheDayBefore ? 0 : 1);
        ASSERT_EQ(info.trades.size(), 1);
        EXPECT_EQ(info.trades.first().tradingDay, "20240108");
        // The new day's fill moved the position the day before had listed,
        // and its order, once the day before's order list was gone.
        const LOCInvestorPositionModel kept = this->keptPosition(login.spi);
        EXPECT_EQ(kept.yesterdayVolume, 3);
        EXPECT_EQ(kept.todayVolume, 1);
        const LOCAccountBook::Lists lists = login.spi.book.lists();
        ASSERT_EQ(lists.orders.size(), 1);
        EXPECT_EQ(lists.orders.first().orderSysId, "S9");
        EXPECT_EQ(lists.orders.first().volumeTraded, 1);
    }
}

} // namespace
