/*
 * Checks the lane that lets queries out one at a time with a minimum spacing. The tests pass in
 * the time themselves, in microseconds, so nothing has to wait. A query is marked or added, taken
 * when due, reported as sent or refused, and then answered or expired; until a sent query is
 * answered or expired it blocks the others. The unit's own funds and position queries are kept
 * apart from requests, which the lane takes in from outside and hands out again.
 */
#include "localctp/localunit/LOCQueryLane.h"
#include "localctp/localunit/LOCTradeCommandBase.h"

#include <gtest/gtest.h>

namespace {

// Microseconds in a millisecond: the lane's times are in microseconds, its spacing and timeout
// settings in milliseconds.
constexpr qint64 kMs = 1000;

QString described(const LOCQueryLane::Entry &entry)
{
    // The text is never empty for the three kinds, which lets callers of take() read an empty
    // string as "nothing was due".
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
    // A request that was taken out belongs to the taker, so it is freed here. described() can
    // follow because it reads the kind and the instrument id alone.
    delete entry.request;
    return described(entry);
}

// Sends whatever the lane lets go, a spacing apart and answered at once,
// marking the funds due again after each of the first `moving` queries (money
// keeps moving); the order they went in.
QStringList drained(LOCQueryLane &lane, int moving)
{
    QStringList order;
    qint64 now = 10000 * kMs + LOCQueryLane::kSettleMs * kMs;
    for (QString next = take(lane, now); !next.isEmpty(); next = take(lane, now)) {
        order << next;
        // A blank entry will do: the answer is reported without an error, so nothing has to be
        // queued again from it. The running count serves as the query's id and must be the same in
        // both calls.
        LOCQueryLane::Entry sent;
        lane.sent(sent, 7, int(order.size()), now);
        lane.answered(7, int(order.size()), false, now);
        if (order.size() <= moving)
            lane.markFunds(now);
        // One millisecond more than the spacing of 1000, as the lane lets the next query go only
        // after the spacing has passed in full.
        now += 1000 * kMs + kMs;
    }
    return order;
}

TEST(LOCQueryLaneTest, OwnQueriesWaitOnceEachTheFundsFirstAndNoneForLong)
{
    struct Case
    {
        const char *name;
        int moving;
        QStringList order;
    };
    // In the second case the first three turns come 0, 1001 and 2002 ms after the start and go to
    // the funds. At 3003 ms the others have waited more than three spacings and go first. The
    // funds marked meanwhile wait as a single entry, and marking after ten queries makes eleven in
    // total.
    const Case cases[] = {
        {"the funds first, the rest as they became due", 0,
         {"funds", "position rb2405", "position m2405", "request"}},
        // The funds jump ahead while the others have waited less than three
        // spacings; then those go, the oldest first.
        {"money moving all along", 10,
         {"funds", "funds", "funds", "position rb2405", "position m2405", "request", "funds", "funds", "funds",
          "funds", "funds"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCQueryLane lane;
        lane.setSpacingMs(1000);
        const qint64 at = 10000 * kMs;
        // The position is marked before the funds, so the funds leaving first shows their priority
        // and not the order of marking.
        EXPECT_TRUE(lane.markPosition("rb2405", at));
        EXPECT_TRUE(lane.markFunds(at));
        EXPECT_FALSE(lane.markFunds(at)) << "funds wait already";
        EXPECT_FALSE(lane.markPosition("rb2405", at));
        EXPECT_TRUE(lane.markPosition("m2405", at));
        lane.addRequest(new LOCTradeCommandBase, at);
        EXPECT_EQ(drained(lane, c.moving), c.order);
    }
}

TEST(LOCQueryLaneTest, OneAtATimeAndTheSpacingApart)
{
    LOCQueryLane lane;
    lane.setSpacingMs(1000);
    lane.setAnswerTimeoutMs(1200);
    lane.restartSpacing(0);
    lane.markFunds(0);
    lane.markPosition("rb2405", 0);
    EXPECT_EQ(take(lane, 999 * kMs), "") << "the login's queries went just before";
    // The spacing of 1000 ms runs from 0, and the next query may go one millisecond after it ends.
    EXPECT_EQ(lane.nextEventUs(), 1001 * kMs);
    LOCQueryLane::Entry funds;
    EXPECT_EQ(take(lane, 1001 * kMs, &funds), "funds");
    lane.sent(funds, 7, 101, 1001 * kMs);
    EXPECT_EQ(take(lane, 5000 * kMs), "") << "one in flight";
    EXPECT_EQ(lane.nextEventUs(), 2201 * kMs) << "its answer timeout";
    // Both the kind of answer and the id must match. A mismatch leaves the query in flight, which
    // is why the matching answer below is still accepted.
    EXPECT_FALSE(lane.answered(7, 100, false, 1500 * kMs)) << "an older query's answer";
    EXPECT_FALSE(lane.answered(11, 101, false, 1500 * kMs)) << "an answer of another kind";
    EXPECT_TRUE(lane.answered(7, 101, false, 1500 * kMs));
    EXPECT_EQ(take(lane, 2001 * kMs), "") << "the spacing";
    // The spacing counts from the sending at 1001 ms, not from the answer at 1500 ms: 1001 + 1001
    // = 2002.
    EXPECT_EQ(take(lane, 2002 * kMs), "position rb2405");
    // Taking an entry does not put it in flight, sent() does. With nothing waiting and nothing in
    // flight there is no next event, shown as -1.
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
    // The unit's own queries go back into the lane whichever way they fail. A request does not, so
    // an error or a timeout ends it.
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
        lane.setAnswerTimeoutMs(1200);
        if (c.kind == LOCQueryLane::Funds)
            lane.markFunds(0);
        else if (c.kind == LOCQueryLane::Position)
            lane.markPosition("rb2405", 0);
        else
            lane.addRequest(new LOCTradeCommandBase, 0);
        LOCQueryLane::Entry entry;
        const qint64 at = 50 * kMs;
        ASSERT_FALSE(take(lane, at, &entry).isEmpty());
        if (c.outcome == 0) {
            lane.refused(entry, at);
        } else {
            lane.sent(entry, 7, 101, at);
            if (c.outcome == 1) {
                EXPECT_TRUE(lane.answered(7, 101, true, 10 * kMs));
            } else {
                LOCQueryLane::Entry lost;
                int type = 0;
                int id = 0;
                // The timeout is inclusive: 1199 ms after sending the query is still in flight, at
                // 1200 ms it is given up. The outputs then name the lost query by its kind of
                // answer and its id.
                EXPECT_FALSE(lane.expire(at + 1199 * kMs, lost, type, id));
                EXPECT_TRUE(lane.expire(at + 1200 * kMs, lost, type, id));
                EXPECT_EQ(lost.kind, c.kind);
                // The extra parentheses are needed because the preprocessor would split the
                // macro's arguments at the commas inside the braces.
                EXPECT_EQ((QList<int>{type, id}), (QList<int>{7, 101}));
            }
        }
        EXPECT_EQ(lane.waiting(c.kind, c.kind == LOCQueryLane::Position ? "rb2405" : QString()), c.waitsAgain);
        // Asked again no sooner than the spacing.
        EXPECT_EQ(take(lane, at + 1000 * kMs), "");
        // 2000 ms lies past both the spacing and the 1200 ms timeout, so whatever waits again must
        // come out by now, and an ended request must leave the lane empty.
        EXPECT_EQ(!take(lane, at + 2000 * kMs).isEmpty(), c.waitsAgain);
    }
}

TEST(LOCQueryLaneTest, AQueryOfTheUnitsOwnWaitsForTheRestOfItsEventARequestDoesNot)
{
    LOCQueryLane lane;
    // The funds go at exactly kSettleMs after being marked and not one millisecond earlier, and
    // nextEventUs() names that same moment.
    lane.markFunds(0);
    EXPECT_EQ(take(lane, (LOCQueryLane::kSettleMs - 1) * kMs), "");
    EXPECT_EQ(lane.nextEventUs(), LOCQueryLane::kSettleMs * kMs);
    EXPECT_EQ(take(lane, LOCQueryLane::kSettleMs * kMs), "funds");
    LOCQueryLane requests;
    // The position was marked first but is still settling at 1 ms, so the request overtakes it.
    requests.markPosition("rb2405", 0);
    requests.addRequest(new LOCTradeCommandBase, 1 * kMs);
    EXPECT_EQ(take(requests, 1 * kMs), "request");
}

TEST(LOCQueryLaneTest, ClearHandsBackTheWaitingRequests)
{
    LOCQueryLane lane;
    auto *request = new LOCTradeCommandBase;
    lane.markFunds(0);
    lane.addRequest(request, 0);
    // The waiting request comes back to the caller, who has to free it. The funds mark is simply
    // dropped, so nothing is left to wake up for.
    EXPECT_EQ(lane.clear(), QList<LOCTradeCommandBase *>{request});
    delete request;
    EXPECT_EQ(lane.nextEventUs(), -1);
    EXPECT_FALSE(lane.waiting(LOCQueryLane::Funds));
}

} // namespace
