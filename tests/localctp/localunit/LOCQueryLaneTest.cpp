#include "localctp/localunit/LOCQueryLane.h"
#include "localctp/localunit/LOCTradeCommandBase.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kMs = 1000;

QString described(const LOCQueryLane::Entry &entry)
{
    switch (entry.kind) {
    case LOCQueryLane::Funds:
        return "funds";
    case LOCQueryLane::Position:
        return "position " + entry.instrumentId;
    case LOCQueryLane::Request:
        return "request";
    }
    return QString();
}

// Takes what the lane lets go at that time: "" when nothing.
QString take(LOCQueryLane &lane, qint64 atUs, LOCQueryLane::Entry *taken = nullptr)
{
    LOCQueryLane::Entry entry;
    if (!lane.takeDue(atUs, entry))
        return QString();
    if (taken)
        *taken = entry;
    delete entry.request;
    return described(entry);
}

TEST(LOCQueryLaneTest, OwnQueriesWaitOnceEachInTheOrderTheyBecameDue)
{
    LOCQueryLane lane;
    lane.setSpacingMs(1000);
    EXPECT_TRUE(lane.markFunds());
    EXPECT_TRUE(lane.markPosition("rb2405"));
    EXPECT_FALSE(lane.markFunds()) << "funds wait already";
    EXPECT_FALSE(lane.markPosition("rb2405"));
    EXPECT_TRUE(lane.markPosition("m2405"));
    lane.addRequest(new LOCTradeCommandBase);
    QStringList order;
    qint64 now = 0;
    for (QString next = take(lane, now); !next.isEmpty(); next = take(lane, now)) {
        order << next;
        LOCQueryLane::Entry sent;
        sent.kind = LOCQueryLane::Funds;
        lane.sent(sent, 7, int(order.size()), now);
        lane.answered(7, int(order.size()), false);
        now += 1000 * kMs + kMs;
    }
    EXPECT_EQ(order, (QStringList{"funds", "position rb2405", "position m2405", "request"}));
}

TEST(LOCQueryLaneTest, OneAtATimeAndTheSpacingApart)
{
    LOCQueryLane lane;
    lane.setSpacingMs(1000);
    lane.setAnswerTimeoutMs(1500);
    lane.restartSpacing(0);
    lane.markFunds();
    lane.markPosition("rb2405");
    EXPECT_EQ(take(lane, 999 * kMs), "") << "the login's queries went just before";
    EXPECT_EQ(lane.nextEventUs(), 1001 * kMs);
    LOCQueryLane::Entry funds;
    EXPECT_EQ(take(lane, 1001 * kMs, &funds), "funds");
    lane.sent(funds, 7, 101, 1001 * kMs);
    EXPECT_EQ(take(lane, 5000 * kMs), "") << "one in flight";
    EXPECT_EQ(lane.nextEventUs(), 2501 * kMs) << "its answer timeout";
    EXPECT_FALSE(lane.answered(7, 100, false)) << "an older query's answer";
    EXPECT_FALSE(lane.answered(11, 101, false)) << "an answer of another kind";
    EXPECT_TRUE(lane.answered(7, 101, false));
    EXPECT_EQ(take(lane, 2001 * kMs), "") << "the spacing";
    EXPECT_EQ(take(lane, 2002 * kMs), "position rb2405");
    EXPECT_EQ(lane.nextEventUs(), -1);
}

TEST(LOCQueryLaneTest, ARefusedErrorAnsweredOrLostQueryOfTheUnitsOwnWaitsAgain)
{
    struct Case
    {
        const char *name;
        LOCQueryLane::Kind kind;
        int outcome; // 0 refused, 1 error answer, 2 lost
        bool waitsAgain;
    };
    const Case cases[] = {
        {"funds refused", LOCQueryLane::Funds, 0, true},
        {"funds answered with an error", LOCQueryLane::Funds, 1, true},
        {"funds unanswered", LOCQueryLane::Funds, 2, true},
        {"position refused", LOCQueryLane::Position, 0, true},
        {"position answered with an error", LOCQueryLane::Position, 1, true},
        {"position unanswered", LOCQueryLane::Position, 2, true},
        {"a request answered with an error", LOCQueryLane::Request, 1, false},
        {"a request unanswered", LOCQueryLane::Request, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCQueryLane lane;
        lane.setSpacingMs(1000);
        lane.setAnswerTimeoutMs(1500);
        if (c.kind == LOCQueryLane::Funds)
            lane.markFunds();
        else if (c.kind == LOCQueryLane::Position)
            lane.markPosition("rb2405");
        else
            lane.addRequest(new LOCTradeCommandBase);
        LOCQueryLane::Entry entry;
        ASSERT_FALSE(take(lane, 0, &entry).isEmpty());
        if (c.outcome == 0) {
            lane.refused(entry, 0);
        } else {
            lane.sent(entry, 7, 101, 0);
            if (c.outcome == 1) {
                EXPECT_TRUE(lane.answered(7, 101, true));
            } else {
                LOCQueryLane::Entry lost;
                int type = 0;
                int id = 0;
                EXPECT_FALSE(lane.expire(1499 * kMs, lost, type, id));
                EXPECT_TRUE(lane.expire(1500 * kMs, lost, type, id));
                EXPECT_EQ(lost.kind, c.kind);
                EXPECT_EQ((QList<int>{type, id}), (QList<int>{7, 101}));
            }
        }
        EXPECT_EQ(lane.waiting(c.kind, c.kind == LOCQueryLane::Position ? "rb2405" : QString()), c.waitsAgain);
        // Asked again no sooner than the spacing.
        EXPECT_EQ(take(lane, 1000 * kMs), "");
        EXPECT_EQ(!take(lane, 2000 * kMs).isEmpty(), c.waitsAgain);
    }
}

TEST(LOCQueryLaneTest, ClearHandsBackTheWaitingRequests)
{
    LOCQueryLane lane;
    auto *request = new LOCTradeCommandBase;
    lane.markFunds();
    lane.addRequest(request);
    EXPECT_EQ(lane.clear(), QList<LOCTradeCommandBase *>{request});
    delete request;
    EXPECT_EQ(lane.nextEventUs(), -1);
    EXPECT_FALSE(lane.waiting(LOCQueryLane::Funds));
}

} // namespace
