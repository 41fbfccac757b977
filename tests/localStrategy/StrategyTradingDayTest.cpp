#include "StrategyTestContext.h"

#include "localStrategy/straIceBerg.h"
#include "localStrategy/straSplitTime.h"
#include "localStrategy/straTWap.h"
#include "localStrategy/straVWap.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

// Each strategy across a change of its account's trading day: a 6-lot buy
// whose first order of 2 lots traded 1 lot on the day before and ended with
// that day at the broker, without a return.
namespace {

constexpr int total = 6;
const QString newDay = QStringLiteral("20261215");

// The type and the parameters of each strategy: child orders of 2 lots.
template <class Strategy>
std::pair<const char *, const char *> kindOf()
{
    if constexpr (std::is_same_v<Strategy, straTWap>)
        return {"TWAP", "20;100;2;2;对"};
    else if constexpr (std::is_same_v<Strategy, straSplitTime>)
        return {"定时拆单", "1;2;对;0;不追;0"};
    else if constexpr (std::is_same_v<Strategy, straVWap>)
        return {"VWAP", "50;2;100;0;0"};
    else
        return {"随机冰山", "2;2;对"};
}

template <class Strategy>
class StrategyTradingDayTest : public ::testing::Test
{
protected:
    static QString type() { return QString::fromUtf8(kindOf<Strategy>().first); }
    static QString param() { return QString::fromUtf8(kindOf<Strategy>().second); }

    StrategyTradingDayTest() : s(type(), param(), total) {}

    // Started and stepped to its first order, which is listed working, 1 of
    // its 2 lots traded.
    void firstOrderPartlyTraded()
    {
        ASSERT_TRUE(s.startToFirstOrder());
        ASSERT_EQ(s.h.requests.size(), 1);
        ASSERT_EQ(s.h.requests[0].volume, 2);
        s.h.list(s.h.requests[0]);
        s.h.fill(s.h.requests[0].orderNo, 1);
        ASSERT_EQ(s.h.strategy.modelCopy().tradedVolume, 1);
    }

    // The account's new trading day: the books list none of the day
    // before's orders any more, and the news comes with those orders' keys.
    void newTradingDay(bool watchedThrough, const QStringList &dayOrders)
    {
        QList<LOCOrderModel> &orders = s.h.context.account->orders;
        for (int i = orders.size() - 1; i >= 0; --i) {
            if (dayOrders.contains(orders.at(i).orderKey))
                orders.removeAt(i);
        }
        s.h.strategy.doTradingDayChanged(newDay, dayOrders, watchedThrough);
    }

    // Steps on while the broker fills every new order at once; the number
    // of lots sent on the new day.
    int tradeOnTheNewDay()
    {
        const int before = s.h.requests.size();
        for (int round = 0; round < 200 && s.h.strategy.status() == StrategyStatus_Running; ++round) {
            const int sent = s.h.requests.size();
            s.advance();
            for (int i = sent; i < s.h.requests.size(); ++i) {
                s.h.list(s.h.requests[i]);
                s.h.fill(s.h.requests[i].orderNo, s.h.requests[i].volume);
            }
        }
        int lots = 0;
        for (int i = before; i < s.h.requests.size(); ++i)
            lots += s.h.requests[i].volume;
        return lots;
    }

    QString firstKey() const { return s.h.requests[0].orderKey; }

    void stopsWhenNotWatchedThrough()
    {
        const int sent = s.h.requests.size();
        newTradingDay(false, {firstKey()});
        EXPECT_EQ(s.h.strategy.modelCopy().status, StrategyStatus_Stopped);
        EXPECT_TRUE(s.h.logged(QStringLiteral("交易日切换时账户未保持登录，策略委托在上一交易日的成交无法确认，停止策略")));
        EXPECT_EQ(s.h.requests.size(), sent);
    }

    SteppedStrategy<Strategy> s;
};

using Strategies = ::testing::Types<straTWap, straSplitTime, straVWap, straIceBerg>;
TYPED_TEST_SUITE(StrategyTradingDayTest, Strategies);

} // namespace

// Logged in through the change: the order of the day before ended with its
// traded lot; its untraded lot goes out on the new day, and the strategy
// finishes with exactly its total.
TYPED_TEST(StrategyTradingDayTest, WatchedThroughTheChangeItFinishesWithItsTotal)
{
    this->firstOrderPartlyTraded();
    this->newTradingDay(true, {this->firstKey(), QStringLiteral("another order of the day")});
    EXPECT_TRUE(this->s.h.logged(QStringLiteral("交易日切换至20261215：委托%1未成交的1手随上一交易日失效")
                                     .arg(this->s.h.requests[0].orderNo)));
    EXPECT_EQ(this->tradeOnTheNewDay(), total - 1);
    const StrategyModel model = this->s.h.strategy.modelCopy();
    EXPECT_EQ(model.status, StrategyStatus_Finished);
    EXPECT_EQ(model.tradedVolume, total);
}

// An order the day before's reports never listed is of the new day (sent as
// the day changed): it stays the strategy's working order, its lot counted
// as sent, until it trades.
TYPED_TEST(StrategyTradingDayTest, AnOrderOfTheNewDayStaysWorking)
{
    this->firstOrderPartlyTraded();
    this->newTradingDay(true, {QStringLiteral("another order of the day")});
    const int whileItWorks = this->tradeOnTheNewDay();
    this->s.h.fill(this->s.h.requests[0].orderNo, 1);
    const int afterIt = this->tradeOnTheNewDay();
    EXPECT_EQ(whileItWorks + afterIt, total - 2);
    const StrategyModel model = this->s.h.strategy.modelCopy();
    EXPECT_EQ(model.status, StrategyStatus_Finished);
    EXPECT_EQ(model.tradedVolume, total);
}

// A login brought the new day: a fill of the day before made while no unit
// watched is never told, so the strategy stops and says why rather than
// send lots that may have traded.
TYPED_TEST(StrategyTradingDayTest, NotWatchedThroughItStopsAndSaysWhy)
{
    this->firstOrderPartlyTraded();
    this->stopsWhenNotWatchedThrough();
}

// Paused, it stops alike: its order ended with the day as well.
TYPED_TEST(StrategyTradingDayTest, PausedNotWatchedThroughItStopsToo)
{
    this->firstOrderPartlyTraded();
    this->s.h.strategy.doPause();
    this->stopsWhenNotWatchedThrough();
}

// With no order open at the change there is nothing to end: the strategy
// goes on, whatever the login did.
TYPED_TEST(StrategyTradingDayTest, NothingOpenNothingChanges)
{
    ASSERT_TRUE(this->s.startToFirstOrder());
    this->s.h.list(this->s.h.requests[0]);
    this->s.h.fill(this->s.h.requests[0].orderNo, 2);
    this->newTradingDay(false, {this->firstKey()});
    EXPECT_EQ(this->s.h.strategy.modelCopy().status, StrategyStatus_Running);
    EXPECT_EQ(this->tradeOnTheNewDay(), total - 2);
    EXPECT_EQ(this->s.h.strategy.modelCopy().tradedVolume, total);
}
