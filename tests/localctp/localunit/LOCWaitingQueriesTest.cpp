#include "localctp/localunit/LOCWaitingQueries.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCTradeCommandBase.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kMs = 1000;
constexpr int kSpacingMs = 1000;

QString described(const LOCWaitingQueries::Entry &entry)
{
    switch (entry.kind) {
    case LOCWaitingQueries::Funds:
        return "funds";
    case LOCWaitingQueries::Position:
        return "position " + entry.instrumentId;
    case LOCWaitingQueries::Orders:
        return "orders";
    case LOCWaitingQueries::Statement:
        return "statement";
    case LOCWaitingQueries::Request:
        return "request";
    }
    return QString();
}

// A unit's lane on a schedule of its own, at a spacing of a second as a front
// takes them, on a clock the test moves.
struct Lane
{
    Lane()
    {
        schedule.setAssumedFrontSpacingMs(kSpacingMs);
    }

    // Takes what the lane lets go at that time: "" when nothing.
    QString take(qint64 atUs, LOCWaitingQueries::Entry *taken = nullptr)
    {
        LOCWaitingQueries::Entry entry;
        if (!lane.takeDue(atUs, entry))
            return QString();
        if (taken)
            *taken = entry;
        delete entry.request;
        return described(entry);
    }

    // Takes what goes next, sends it and has it answered at once.
    QString sendAnswered(qint64 atUs, int requestId)
    {
        LOCWaitingQueries::Entry entry;
        const QString next = take(atUs, &entry);
        if (!next.isEmpty()) {
            lane.sent(entry, 7, requestId, atUs);
            lane.answered(7, requestId, false);
        }
        return next;
    }

    LOCQuerySchedule schedule;
    LOCWaitingQueries lane{schedule};
};

TEST(LOCWaitingQueriesTest, OwnQueriesWaitOnceEachTheFundsFirstAndNoneForLong)
{
    struct Case
    {
        const char *name;
        int moving;
        QStringList order;
    };
    const Case cases[] = {
        {"the funds first, the rest as they became due", 0,
         {"funds", "position rb2405", "position m2405", "request"}},
        // The funds go each time money moved; the others, waiting longer
        // than three spacings, go between two funds queries.
        {"money moving all along", 10,
         {"funds", "funds", "funds", "position rb2405", "funds", "position m2405", "funds", "request", "funds",
          "funds", "funds", "funds", "funds", "funds"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lane t;
        const qint64 at = 10000 * kMs;
        EXPECT_TRUE(t.lane.markPosition("rb2405", at));
        EXPECT_TRUE(t.lane.markFunds(at));
        EXPECT_FALSE(t.lane.markFunds(at)) << "funds wait already";
        EXPECT_FALSE(t.lane.markPosition("rb2405", at));
        EXPECT_TRUE(t.lane.markPosition("m2405", at));
        t.lane.addRequest(new LOCTradeCommandBase, at);
        QStringList order;
        qint64 now = at + LOCWaitingQueries::kSettleMs * kMs;
        for (QString next = t.sendAnswered(now, 1); !next.isEmpty(); next = t.sendAnswered(now, int(order.size()) + 1)) {
            order << next;
            if (next == "funds" && order.count("funds") <= c.moving)
                t.lane.markFunds(now);
            now += kSpacingMs * kMs + kMs;
        }
        EXPECT_EQ(order, c.order);
    }
}

// However many of the trader's own queries (margin and commission rates)
// wait, the funds query after a fill goes within two spacings of it.
TEST(LOCWaitingQueriesTest, TheFundsGoWithinTwoSpacingsWhateverTheBacklog)
{
    struct Case
    {
        const char *name;
        int backlog;
        // What is in flight at the fill ("" nothing), answered this long
        // after the fill.
        const char *inFlight;
        int answeredMs;
    };
    const Case cases[] = {
        {"no backlog", 0, "", 0},
        {"thirty waiting", 30, "", 0},
        {"thirty waiting, one of them in flight", 30, "request", 400},
        {"thirty waiting long, the last funds query in flight", 30, "funds", 900},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lane t;
        for (int i = 0; i < c.backlog; ++i)
            t.lane.addRequest(new LOCTradeCommandBase, 0);
        // The backlog has waited long when money moves.
        const qint64 fill = 4 * kSpacingMs * kMs;
        int id = 1;
        if (*c.inFlight) {
            if (QString(c.inFlight) == "funds")
                t.lane.markFunds(0);
            LOCWaitingQueries::Entry flying;
            ASSERT_EQ(t.take(fill - 100 * kMs, &flying), c.inFlight);
            t.lane.sent(flying, 7, id, fill - 100 * kMs);
        }
        t.lane.markFunds(fill);
        qint64 fundsAt = -1;
        for (qint64 clock = fill; clock <= fill + 5 * kSpacingMs * kMs && fundsAt < 0; clock += kMs) {
            if (*c.inFlight && clock == fill + c.answeredMs * kMs)
                t.lane.answered(7, id++, false);
            const QString next = t.sendAnswered(clock, id);
            if (next == "funds")
                fundsAt = clock;
            else if (!next.isEmpty())
                ++id;
        }
        ASSERT_GE(fundsAt, 0) << "the funds never went";
        EXPECT_LE(fundsAt - fill, 2 * (kSpacingMs + 1) * kMs);
    }
}

// Against a front whose library refuses a query sooner than its spacing
// (-3): one that states its spacing, longer than the kind's, refuses none
// of the unit's queries however busy the unit is; one that states none is
// refused a few times until the spacing has widened to its own.
TEST(LOCWaitingQueriesTest, TheFrontsSpacingIsKeptWhenItSaysOne)
{
    struct Case
    {
        const char *name;
        int kindMs;
        int statedMs;
        int frontMs;
        int refusalsAtMost;
    };
    const Case cases[] = {
        {"the front's four seconds over the kind's 100 ms", 100, 4000, 4000, 0},
        {"the front's second under the kind's 1200 ms", 1200, 1000, 1000, 0},
        {"a front of four seconds that says nothing", 100, -1, 4000, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCQuerySchedule schedule(c.kindMs);
        schedule.setFrontSpacingMs(c.statedMs);
        LOCWaitingQueries lane(schedule);
        qint64 frontLastUs = -1;
        int refusals = 0;
        int sent = 0;
        int id = 1;
        // A minute of a busy account: money moves and the trader asks for a
        // rate every 300 ms; each query is answered 20 ms after it went.
        qint64 answerAtUs = -1;
        for (qint64 now = 0; now < 60000 * kMs; now += kMs) {
            if (now % (300 * kMs) == 0) {
                lane.markFunds(now);
                lane.addRequest(new LOCTradeCommandBase, now);
            }
            if (answerAtUs >= 0 && now >= answerAtUs) {
                lane.answered(7, id++, false);
                answerAtUs = -1;
            }
            LOCWaitingQueries::Entry entry;
            if (!lane.takeDue(now, entry))
                continue;
            delete entry.request;
            if (frontLastUs >= 0 && now - frontLastUs < c.frontMs * kMs) {
                ++refusals;
                lane.refused(entry, -3, now);
                continue;
            }
            frontLastUs = now;
            ++sent;
            lane.sent(entry, 7, id, now);
            answerAtUs = now + 20 * kMs;
        }
        EXPECT_LE(refusals, c.refusalsAtMost);
        EXPECT_GE(sent, 60000 / std::max(c.frontMs, c.statedMs) - 3) << "and no slower than the front takes";
    }
}

TEST(LOCWaitingQueriesTest, OneAtATimeAndTheSpacingApart)
{
    Lane t;
    t.schedule.setAnswerTimeoutMs(1200);
    // The login's last query went just before.
    t.schedule.sent(0, 99, 0);
    t.schedule.answered(0, 99, false);
    t.lane.markFunds(0);
    t.lane.markPosition("rb2405", 0);
    EXPECT_EQ(t.take(999 * kMs), "") << "the login's last query went just before";
    EXPECT_EQ(t.lane.nextEventUs(), 1001 * kMs);
    LOCWaitingQueries::Entry funds;
    EXPECT_EQ(t.take(1001 * kMs, &funds), "funds");
    t.lane.sent(funds, 7, 101, 1001 * kMs);
    EXPECT_EQ(t.take(2002 * kMs), "") << "one in flight";
    EXPECT_EQ(t.lane.nextEventUs(), 2201 * kMs) << "its answer timeout";
    EXPECT_FALSE(t.lane.answered(7, 100, false)) << "an older query's answer";
    EXPECT_FALSE(t.lane.answered(11, 101, false)) << "an answer of another kind";
    EXPECT_TRUE(t.lane.answered(7, 101, false));
    EXPECT_EQ(t.take(2001 * kMs), "") << "the spacing";
    EXPECT_EQ(t.take(2002 * kMs), "position rb2405");
    EXPECT_EQ(t.lane.nextEventUs(), -1);
}

TEST(LOCWaitingQueriesTest, ARefusedErrorAnsweredOrLostQueryOfTheUnitsOwnIsAskedNextNotLast)
{
    struct Case
    {
        const char *name;
        LOCWaitingQueries::Kind kind;
        int outcome; // 0 refused (-2), 1 refused as too soon (-3), 2 error answer, 3 lost
        bool waitsAgain;
    };
    const Case cases[] = {
        {"funds refused", LOCWaitingQueries::Funds, 0, true},
        {"funds refused as too soon", LOCWaitingQueries::Funds, 1, true},
        {"funds answered with an error", LOCWaitingQueries::Funds, 2, true},
        {"funds unanswered", LOCWaitingQueries::Funds, 3, true},
        {"position refused", LOCWaitingQueries::Position, 0, true},
        {"position answered with an error", LOCWaitingQueries::Position, 2, true},
        {"position unanswered", LOCWaitingQueries::Position, 3, true},
        {"a request answered with an error", LOCWaitingQueries::Request, 2, false},
        {"a request unanswered", LOCWaitingQueries::Request, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lane t;
        t.schedule.setAnswerTimeoutMs(1200);
        if (c.kind == LOCWaitingQueries::Funds)
            t.lane.markFunds(0);
        else if (c.kind == LOCWaitingQueries::Position)
            t.lane.markPosition("rb2405", 0);
        else
            t.lane.addRequest(new LOCTradeCommandBase, 0);
        LOCWaitingQueries::Entry entry;
        const qint64 at = 50 * kMs;
        ASSERT_FALSE(t.take(at, &entry).isEmpty());
        // Another became due meanwhile: the one asked again goes before it.
        t.lane.markPosition("m2405", at);
        qint64 settled = at;
        if (c.outcome <= 1) {
            t.lane.refused(entry, c.outcome == 0 ? -2 : -3, at);
        } else {
            t.lane.sent(entry, 7, 101, at);
            if (c.outcome == 2) {
                EXPECT_TRUE(t.lane.answered(7, 101, true));
            } else {
                LOCWaitingQueries::Entry lost;
                int type = 0;
                int id = 0;
                EXPECT_FALSE(t.lane.expire(at + 1199 * kMs, lost, type, id));
                EXPECT_TRUE(t.lane.expire(at + 1200 * kMs, lost, type, id));
                EXPECT_EQ(lost.kind, c.kind);
                EXPECT_EQ((QList<int>{type, id}), (QList<int>{7, 101}));
                settled = at + 1200 * kMs;
            }
        }
        EXPECT_EQ(t.lane.waiting(c.kind, c.kind == LOCWaitingQueries::Position ? "rb2405" : QString()), c.waitsAgain);
        // Asked again no sooner than the spacing (twice it after "too soon").
        const int spacing = c.outcome == 1 ? 2 * kSpacingMs : kSpacingMs;
        EXPECT_EQ(t.take(at + (spacing - 1) * kMs), "");
        const QString next = t.take(std::max(settled, at + (spacing + 1) * kMs));
        EXPECT_EQ(next, c.waitsAgain ? described(entry) : "position m2405");
    }
}

TEST(LOCWaitingQueriesTest, AQueryOfTheUnitsOwnWaitsForTheRestOfItsEventARequestDoesNot)
{
    Lane t;
    t.lane.markFunds(0);
    EXPECT_EQ(t.take((LOCWaitingQueries::kSettleMs - 1) * kMs), "");
    EXPECT_EQ(t.lane.nextEventUs(), LOCWaitingQueries::kSettleMs * kMs);
    EXPECT_EQ(t.take(LOCWaitingQueries::kSettleMs * kMs), "funds");
    Lane requests;
    requests.lane.markPosition("rb2405", 0);
    requests.lane.addRequest(new LOCTradeCommandBase, 1 * kMs);
    EXPECT_EQ(requests.take(1 * kMs), "request");
}

TEST(LOCWaitingQueriesTest, ClearHandsBackTheWaitingRequestsAndForgetsTheFlight)
{
    Lane t;
    auto *request = new LOCTradeCommandBase;
    t.lane.markFunds(0);
    t.lane.addRequest(request, 0);
    t.schedule.sent(7, 1, 0);
    EXPECT_EQ(t.lane.clear(), QList<LOCTradeCommandBase *>{request});
    delete request;
    EXPECT_EQ(t.lane.nextEventUs(), -1);
    EXPECT_FALSE(t.lane.waiting(LOCWaitingQueries::Funds));
    EXPECT_FALSE(t.schedule.inFlight());
}

// An own query answered with figures that cannot be taken (another day's,
// another currency's) waits a pause that doubles with each such answer, up
// to a minute, instead of going at the next spacing; an answer taken starts
// the pause of its kind again from the first. Money moving meanwhile does
// not cut the pause short: the answer would be the same.
TEST(LOCWaitingQueriesTest, AnAnswerNotTakenWaitsAGrowingPause)
{
    Lane q;
    qint64 now = 0;
    ASSERT_TRUE(q.lane.markFunds(now));
    const int expectedPausesMs[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    int requestId = 1;
    for (const int pauseMs : expectedPausesMs) {
        now += 100 * kMs;
        LOCWaitingQueries::Entry entry;
        ASSERT_EQ(q.take(now, &entry), "funds");
        q.lane.sent(entry, 7, requestId, now);
        ASSERT_TRUE(q.lane.notTaken(7, requestId++, now));
        EXPECT_FALSE(q.lane.markFunds(now)) << "the funds wait already";
        EXPECT_EQ(q.take(now + (pauseMs - 1) * kMs), "") << pauseMs;
        EXPECT_GE(q.lane.nextEventUs(), now + pauseMs * kMs);
        EXPECT_LE(q.lane.nextEventUs(), now + (pauseMs + 2) * kMs);
        now += pauseMs * kMs;
    }
    // Taken at last: the next answer not taken waits the first pause again.
    LOCWaitingQueries::Entry entry;
    ASSERT_EQ(q.take(now, &entry), "funds");
    q.lane.sent(entry, 7, requestId, now);
    ASSERT_TRUE(q.lane.answered(7, requestId++, false));
    EXPECT_EQ(q.lane.pauseMs(LOCWaitingQueries::Funds), LOCWaitingQueries::kFirstPauseMs);
    // A position's pause is its own.
    now += 2000 * kMs;
    ASSERT_TRUE(q.lane.markPosition("rb2405", now));
    now += 2000 * kMs;
    ASSERT_EQ(q.take(now, &entry), "position rb2405");
    q.lane.sent(entry, 11, requestId, now);
    ASSERT_TRUE(q.lane.notTaken(11, requestId, now));
    EXPECT_EQ(q.lane.pauseMs(LOCWaitingQueries::Position), 2 * LOCWaitingQueries::kFirstPauseMs);
    EXPECT_EQ(q.lane.pauseMs(LOCWaitingQueries::Funds), LOCWaitingQueries::kFirstPauseMs);
}

// Funds, positions or the order list answered with what cannot be taken
// are the account's figures whoever asked: a requester's query of them
// waits again as the unit's own, at the same growing pause, merging into
// one of the unit's own that waits already. A rate answer is never one the
// account's figures lack: its requester's query is not asked again.
TEST(LOCWaitingQueriesTest, AnAnswerNotTakenIsAskedAgainWhoeverAsked)
{
    struct Case
    {
        const char *name;
        int requestType;
        QString instrumentId;
        const char *again;
    };
    const Case cases[] = {
        {"the trader's funds query", 7, QString(), "funds"},
        {"a position query of an instrument", 11, "rb2405", "position rb2405"},
        {"the order list", 18, QString(), "orders"},
        {"a margin rate query", 9, QString(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lane q;
        q.lane.addRequest(new LOCTradeCommandBase, 0, c.instrumentId);
        LOCWaitingQueries::Entry entry;
        ASSERT_EQ(q.take(0, &entry), "request");
        q.lane.sent(entry, c.requestType, 5, 0);
        const qint64 at = 300 * kMs;
        ASSERT_TRUE(q.lane.notTaken(c.requestType, 5, at));
        EXPECT_EQ(q.take(at + (LOCWaitingQueries::kFirstPauseMs - 1) * kMs), "") << "the pause";
        EXPECT_EQ(q.take(at + LOCWaitingQueries::kFirstPauseMs * kMs), c.again);
    }
    // One of the unit's own waits already: the two are one.
    Lane q;
    q.lane.addRequest(new LOCTradeCommandBase, 0);
    LOCWaitingQueries::Entry entry;
    ASSERT_EQ(q.take(0, &entry), "request");
    q.lane.sent(entry, 7, 5, 0);
    ASSERT_TRUE(q.lane.markFunds(10 * kMs));
    ASSERT_TRUE(q.lane.notTaken(7, 5, 300 * kMs));
    EXPECT_EQ(q.take(1300 * kMs), "funds");
    EXPECT_EQ(q.take(5000 * kMs), "");
    EXPECT_EQ(q.lane.pauseMs(LOCWaitingQueries::Funds), 2 * LOCWaitingQueries::kFirstPauseMs);
}

} // namespace
