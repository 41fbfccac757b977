#include "localCondOrder/manager/SeenOrderReturns.h"
#include "support/OrderReportCases.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Report
{
    LOCTradeOrderStatusType status;
    int traded;
};

LOCOrderModel orderOf(const Report &report)
{
    LOCOrderModel order;
    order.orderKey = "1|1|7";
    order.volume = 3;
    order.status = report.status;
    order.volumeTraded = report.traded;
    order.volumeRemaining = 3 - report.traded;
    return order;
}

constexpr LOCTradeOrderStatusType noTrade = LOCTradeOrderStatusType_NoTrade;
constexpr LOCTradeOrderStatusType partTraded = LOCTradeOrderStatusType_PartTraded;
constexpr LOCTradeOrderStatusType allTraded = LOCTradeOrderStatusType_AllTraded;
constexpr LOCTradeOrderStatusType canceled = LOCTradeOrderStatusType_Canceled;
constexpr LOCTradeOrderStatusType refused = LOCTradeOrderStatusType_Error;

} // namespace

// The reports of one order as a broker's replay, a login's list and repeats
// bring them: a final status is news once, traded volume only as it grows,
// and nothing after a final status or behind what was seen changes anything.
TEST(OrderReturnNewsTest, EachChangeIsNewsOnce)
{
    struct Case
    {
        const char *name;
        std::vector<Report> reports;
        // Per report: stale, final, traded growth.
        std::vector<OrderReturnNews> news;
    };
    const OrderReturnNews stale{true, false, 0};
    const auto fresh = [](int growth) { return OrderReturnNews{false, false, growth}; };
    const auto ended = [](int growth) { return OrderReturnNews{false, true, growth}; };
    const std::vector<Case> cases{
        {"cancelled, not traded, cancelled", {{canceled, 1}, {noTrade, 0}, {canceled, 1}}, {ended(1), stale, stale}},
        {"cancelled, part traded twice, cancelled",
         {{canceled, 1}, {partTraded, 1}, {partTraded, 1}, {canceled, 1}},
         {ended(1), stale, stale, stale}},
        {"filled twice", {{allTraded, 3}, {allTraded, 3}}, {ended(3), stale}},
        {"refused twice", {{refused, 0}, {refused, 0}}, {ended(0), stale}},
        {"fills growing, one repeated, one older",
         {{noTrade, 0}, {partTraded, 1}, {partTraded, 1}, {partTraded, 2}, {partTraded, 1}, {allTraded, 3}},
         {fresh(0), fresh(1), fresh(0), fresh(1), stale, ended(1)}},
        // An order works no more once it ended: its end counts even when it
        // shows fewer lots than a fill reported before.
        {"ended short of the fills seen", {{partTraded, 2}, {canceled, 1}, {partTraded, 2}}, {fresh(2), ended(0), stale}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.reports.size(), c.news.size());
        SeenOrderReturns seen;
        LOCOrderModel held;
        for (size_t i = 0; i < c.reports.size(); ++i) {
            SCOPED_TRACE(i);
            const LOCOrderModel report = orderOf(c.reports[i]);
            const OrderReturnNews kept = OrderReturnNews::between(held, report);
            const OrderReturnNews remembered = seen.note(report.orderKey, report);
            for (const OrderReturnNews &news : {kept, remembered}) {
                EXPECT_EQ(news.stale, c.news[i].stale);
                EXPECT_EQ(news.final, c.news[i].final);
                EXPECT_EQ(news.tradedGrowth, c.news[i].tradedGrowth);
            }
            // An engine that keeps a record replaces it unless stale.
            if (!kept.stale)
                held = report;
        }
        EXPECT_TRUE(seen.finished("1|1|7") || !isFinal(c.reports.back().status));
        EXPECT_FALSE(seen.finished("1|1|8"));
    }
}

// The engines call a report older than what they saw what the books call
// older: the one table of the rule.
TEST(OrderReturnNewsTest, AnEngineTakesWhatTheBooksTake)
{
    for (const OrderReportCase &c : orderReportCases()) {
        SCOPED_TRACE(c.name);
        SeenOrderReturns seen;
        ASSERT_FALSE(seen.note("1|1|7", OrderReportCase::orderOf("1|1|7", c.held)).stale);
        const LOCOrderModel report = OrderReportCase::orderOf("1|1|7", c.report);
        EXPECT_EQ(!seen.note("1|1|7", report).stale, c.newer);
        EXPECT_EQ(!OrderReturnNews::between(OrderReportCase::orderOf("1|1|7", c.held), report).stale, c.newer);
    }
}

// An engine following another terminal's orders forgets an account's
// orders with its trading day: the next day's may repeat their keys.
TEST(OrderReturnNewsTest, ForgettingAnAccountsOrdersLeavesTheOthers)
{
    SeenOrderReturns seen;
    const LOCOrderModel done = orderOf({allTraded, 3});
    seen.note("1|" + done.orderKey, done);
    seen.note("2|" + done.orderKey, done);
    seen.forget("1|");
    EXPECT_FALSE(seen.finished("1|" + done.orderKey));
    EXPECT_TRUE(seen.finished("2|" + done.orderKey));
    EXPECT_TRUE(seen.note("1|" + done.orderKey, done).final);
}
