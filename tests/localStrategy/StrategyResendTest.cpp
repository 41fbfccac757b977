#include "StrategyTestContext.h"

#include "localStrategy/straSplitTime.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using SplitTime = StrategyHarness<straSplitTime>;

// A split-by-time buy of 10 in one slice at the counter price, chased two
// ticks up at the next slice time; its first order listed as working.
struct FirstOrder
{
    FirstOrder() { EXPECT_TRUE(h.firstRequestListed()); }

    // The next slice time: the working order is cancelled to be sent again.
    void chase()
    {
        h.clock = h.clock.addSecs(6);
        h.strategy.step();
        if (h.context.cancels.size() == 1)
            h.context.answerCancel(0);
    }

    int ref() const { return h.requests.first().orderNo; }
    LOCOrderModel *order() { return h.find(ref()); }

    // The order ends cancelled as the trade engine tells it: by the broker,
    // or by the client, whose order list lacked it.
    void endCancelled(bool inferred, bool delivered = true)
    {
        LOCOrderModel *ended = order();
        ended->status = LOCTradeOrderStatusType_Canceled;
        ended->endInferred = inferred;
        if (delivered)
            h.strategy.doOrderUpdate(QStringLiteral("7"), {*ended});
    }

    SplitTime h{QStringLiteral("定时拆单"), QStringLiteral("5;10;对;2;追;3"), 10};
};

const char *const inferredReason = "策略委托%1（未成交%2手）已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，"
                                   "不再重新报单，停止策略，请核对账户的委托和持仓";

} // namespace

// An order being replaced is sent again only once it has left the market as
// the broker told it (its cancel confirmed), for its untraded lots. An end
// the client inferred, because a list of the broker's lacked the order, may
// be a list that was behind: nothing is sent again, and the strategy stops,
// naming the order and its untraded lots, whichever of the order signal and
// the step sees the end, and whether the order was being replaced or not.
// The day's end is the broker's: its lots go out again on the new day.
TEST(StrategyResendTest, ReSendsOnlyWhatTheBrokerSaidLeftTheMarket)
{
    const struct
    {
        const char *name;
        std::function<void(FirstOrder &)> end;
        int resent;
        int untraded;
        IStrategyContext::Send kind = IStrategyContext::Send::Replacement;
    } cases[] = {
        {"cancel confirmed", [](FirstOrder &f) { f.chase(); f.endCancelled(false); }, 10, 0},
        {"cancel confirmed, 4 traded",
         [](FirstOrder &f) {
             f.chase();
             f.h.fill(f.ref(), 4);
             f.endCancelled(false);
         },
         6, 0},
        {"all traded before the cancel",
         [](FirstOrder &f) {
             f.chase();
             f.h.fill(f.ref(), 10);
             f.h.strategy.doOrderUpdate(QStringLiteral("7"), {*f.order()});
         },
         0, 0},
        {"ended by the client", [](FirstOrder &f) { f.chase(); f.endCancelled(true); }, 0, 10},
        {"ended by the client, 4 traded",
         [](FirstOrder &f) {
             f.chase();
             f.h.fill(f.ref(), 4);
             f.endCancelled(true);
         },
         0, 6},
        // Paused, the strategy hears no order signal: the step after the
        // resume reads the end from the account's list.
        {"ended by the client while paused",
         [](FirstOrder &f) {
             f.chase();
             f.h.strategy.doPause();
             f.endCancelled(true);
             f.h.strategy.doStart();
             f.h.strategy.step();
         },
         0, 10},
        {"ended by the client, seen by the step",
         [](FirstOrder &f) {
             f.chase();
             f.endCancelled(true, false);
             f.h.strategy.step();
         },
         0, 10},
        // Not being replaced: no manual cancel either.
        {"ended by the client, not being replaced", [](FirstOrder &f) { f.endCancelled(true); }, 0, 10},
        // The broker ends the day's orders with the day: the lots go back
        // to those still to send, and go out again as new lots.
        {"ended with its trading day",
         [](FirstOrder &f) {
             f.chase();
             f.h.context.account->orders.clear();
             f.h.strategy.doTradingDayChanged(QStringLiteral("20261215"), {f.h.requests.first().orderKey}, true);
             f.h.clock = f.h.clock.addSecs(6);
             f.h.strategy.step();
         },
         10, 0, IStrategyContext::Send::NewLots},
    };
    for (const auto &c : cases) {
        FirstOrder f;
        ASSERT_EQ(f.h.requests.size(), 1) << c.name;
        c.end(f);
        const StrategyModel model = f.h.strategy.modelCopy();
        EXPECT_EQ(f.h.requests.size(), c.resent ? 2 : 1) << c.name;
        if (c.resent) {
            EXPECT_EQ(f.h.requests.last().volume, c.resent) << c.name;
            EXPECT_EQ(f.h.context.sends.last(), c.kind) << c.name;
            EXPECT_EQ(model.status, StrategyStatus_Running) << c.name;
        }
        EXPECT_FALSE(f.h.logged(QStringLiteral("手动撤单"))) << c.name;
        if (!c.untraded)
            continue;
        EXPECT_EQ(model.status, StrategyStatus_Stopped) << c.name;
        EXPECT_EQ(model.stopReason, QString::fromUtf8(inferredReason).arg(f.ref()).arg(c.untraded)) << c.name;
        EXPECT_FALSE(f.h.logged(QStringLiteral("的撤单追单"))) << c.name;
    }
}
