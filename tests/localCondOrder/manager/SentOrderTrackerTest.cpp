#include "localCondOrder/manager/SentOrderTracker.h"

#include <gtest/gtest.h>

namespace {

const SentOrderOutcome::Sent sell{"1", 77, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close};

LOCOrderModel orderOf(const SentOrderOutcome::Sent &sent, LOCTradeOrderStatusType status, const char *sysId = "")
{
    LOCOrderModel order;
    order.orderRef = sent.orderRef;
    order.direction = sent.direction;
    order.offset = sent.offset;
    order.status = status;
    order.orderSysId = sysId;
    order.statusMessage = "资金不足";
    return order;
}

// Ended by the client because the broker's list lacked it, before or after
// the exchange numbered it.
LOCOrderModel endedByInference(const SentOrderOutcome::Sent &sent, const char *sysId = "")
{
    LOCOrderModel order = orderOf(sent, LOCTradeOrderStatusType_Canceled, sysId);
    order.endInferred = true;
    return order;
}

} // namespace

// What a live report about the order says, before and after the trade
// engine took the request.
TEST(SentOrderTrackerTest, LiveReports)
{
    struct Case {
        const char *name;
        QString tradeId;
        LOCOrderModel order;
        SentOrderOutcome::Outcome outcome;
    };
    LOCOrderModel otherSide = orderOf(sell, LOCTradeOrderStatusType_Error);
    otherSide.direction = LOCTradeDirectionType_Buy;
    const Case cases[] = {
        {"numbered by the exchange", "1", orderOf(sell, LOCTradeOrderStatusType_NoTrade, "1001"),
         SentOrderOutcome::Accepted},
        {"traded", "1", orderOf(sell, LOCTradeOrderStatusType_AllTraded), SentOrderOutcome::Accepted},
        {"cancelled by someone", "1", orderOf(sell, LOCTradeOrderStatusType_Canceled), SentOrderOutcome::Accepted},
        // Only the client ended it: the broker may never have had it, or
        // have sent it on.
        {"ended by the client, never numbered", "1", endedByInference(sell), SentOrderOutcome::Unknowable},
        {"ended by the client once numbered", "1", endedByInference(sell, "1001"), SentOrderOutcome::Accepted},
        {"refused", "1", orderOf(sell, LOCTradeOrderStatusType_Error), SentOrderOutcome::Rejected},
        {"not yet numbered", "1", orderOf(sell, LOCTradeOrderStatusType_NoTrade), SentOrderOutcome::Pending},
        {"another account's", "2", orderOf(sell, LOCTradeOrderStatusType_Error), SentOrderOutcome::Pending},
        {"another side", "1", otherSide, SentOrderOutcome::Pending},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool answeredFirst : {true, false}) {
            SentOrderTracker tracker;
            tracker.track(sell, 20240103, false);
            if (answeredFirst) {
                EXPECT_EQ(tracker.accepted(77).outcome, SentOrderOutcome::Pending);
            }
            const auto now = tracker.report(c.tradeId, c.order, SentOrderOutcome::ofReturn(c.order));
            if (answeredFirst) {
                EXPECT_EQ(now ? now->second.outcome : SentOrderOutcome::Pending, c.outcome);
            } else {
                // The broker's word waits for the trade engine's answer.
                EXPECT_FALSE(now);
                EXPECT_EQ(tracker.accepted(77).outcome, c.outcome);
            }
        }
    }
}

// A whole list of the account's orders settles the accepted requests; the
// absence of one sent on another trading day says nothing about it, whether
// it was stored at an exit or remembered since (a stop fired at the end of
// the day, the link lost before the first return, the next login for the
// night session). One sent while its account's day was not known is settled
// by the next list; one stored at an exit without a day may be of any day.
// A list whose day is not known says nothing of an absent request.
TEST(SentOrderTrackerTest, Lists)
{
    struct Case {
        const char *name;
        QList<LOCOrderModel> list;
        bool stored;
        int firingDay;
        SentOrderOutcome::Outcome outcome;
    };
    const Case cases[] = {
        {"held", {orderOf(sell, LOCTradeOrderStatusType_NoTrade)}, false, 20240103, SentOrderOutcome::Accepted},
        {"refused", {orderOf(sell, LOCTradeOrderStatusType_Error)}, true, 20240103, SentOrderOutcome::Rejected},
        {"absent today", {}, false, 20240103, SentOrderOutcome::Missing},
        {"absent, stored today", {}, true, 20240103, SentOrderOutcome::Missing},
        {"absent, stored on an earlier day", {}, true, 20240102, SentOrderOutcome::Unknowable},
        {"absent, sent on an earlier day", {}, false, 20240102, SentOrderOutcome::Unknowable},
        {"absent, sent while no day was known", {}, false, 0, SentOrderOutcome::Missing},
        {"absent, stored without a day", {}, true, 0, SentOrderOutcome::Unknowable},
        {"held, sent on an earlier day", {orderOf(sell, LOCTradeOrderStatusType_NoTrade)}, false, 20240102,
         SentOrderOutcome::Accepted},
        {"held ended by the client, never numbered", {endedByInference(sell)}, false, 20240103,
         SentOrderOutcome::Unknowable},
        {"held ended by the client once numbered", {endedByInference(sell, "1001")}, false, 20240103,
         SentOrderOutcome::Accepted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SentOrderTracker tracker;
        tracker.track(sell, c.firingDay, c.stored);
        tracker.accepted(77);
        const auto settled = tracker.settle("1", c.list, 20240103);
        ASSERT_EQ(settled.size(), 1);
        EXPECT_EQ(settled[0].first, 77);
        EXPECT_EQ(settled[0].second.outcome, c.outcome);
        EXPECT_TRUE(tracker.settle("2", c.list, 20240103).isEmpty());
    }
    SentOrderTracker undated;
    undated.track(sell, 20240103, false);
    undated.accepted(77);
    const auto ofNoDay = undated.settle("1", {}, 0);
    ASSERT_EQ(ofNoDay.size(), 1);
    EXPECT_EQ(ofNoDay[0].second.outcome, SentOrderOutcome::Unknowable);
    // Not answered yet: a list without it says nothing, one with it waits
    // for the answer.
    SentOrderTracker tracker;
    tracker.track(sell, 20240103, false);
    EXPECT_TRUE(tracker.settle("1", {}, 20240103).isEmpty());
    EXPECT_TRUE(tracker.settle("1", {orderOf(sell, LOCTradeOrderStatusType_Error)}, 20240103).isEmpty());
    EXPECT_EQ(tracker.accepted(77).outcome, SentOrderOutcome::Rejected);
}
