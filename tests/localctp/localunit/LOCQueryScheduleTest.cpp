#include "localctp/localunit/LOCQuerySchedule.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <atomic>
#include <thread>

namespace {

constexpr qint64 kMs = 1000;

TEST(LOCQueryScheduleTest, TheSpacingIsTheFrontsOwnWhenItSaysOneWiderAfterTooSoon)
{
    struct Case
    {
        const char *name;
        int kindMs;
        // Below 0: the front stated none.
        int frontMs;
        // The API's refusals, in order.
        QList<int> refusals;
        int spacingMs;
    };
    const Case cases[] = {
        {"a short kind, a front that says nothing: the allowance a front has", 100, -1, {}, 1000},
        {"a long kind, a front that says nothing", 1200, -1, {}, 1200},
        {"the front's longer than the kind's", 100, 4000, {}, 4000},
        {"the front's shorter than the kind's", 1200, 500, {}, 500},
        {"a front without spacing", 1200, 0, {}, 0},
        {"too soon once", 100, 1000, {-3}, 2000},
        {"too soon twice: no further than twice the front's word", 100, 1000, {-3, -3}, 2000},
        {"too soon, the front saying nothing", 1200, -1, {-3}, 2400},
        {"too soon twice, the front saying nothing", 1200, -1, {-3, -3}, 4800},
        {"one unanswered is no reason to wait longer", 100, 1000, {-2, -2}, 1000},
        {"wider only so far", 100, 20000, {-3, -3}, LOCQuerySchedule::kMaxSpacingMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCQuerySchedule schedule(c.kindMs);
        schedule.setFrontSpacingMs(c.frontMs);
        qint64 now = 0;
        for (int code : c.refusals) {
            ASSERT_TRUE(schedule.tryTake(now));
            schedule.refused(code, now);
            now += 60000 * kMs;
        }
        EXPECT_EQ(schedule.spacingMs(), c.spacingMs);
        // The turn comes back a spacing after the last refusal.
        const qint64 last = now - (c.refusals.isEmpty() ? 0 : 60000 * kMs);
        if (!c.refusals.isEmpty() && c.spacingMs > 0) {
            EXPECT_FALSE(schedule.tryTake(last + c.spacingMs * kMs));
            EXPECT_TRUE(schedule.tryTake(last + c.spacingMs * kMs + kMs));
        }
    }
    // The front's word, said again, keeps what refusals taught; a new word
    // replaces it.
    LOCQuerySchedule schedule(100);
    schedule.setFrontSpacingMs(1000);
    ASSERT_TRUE(schedule.tryTake(0));
    schedule.refused(-3, 0);
    schedule.setFrontSpacingMs(1000);
    EXPECT_EQ(schedule.spacingMs(), 2000);
    schedule.setFrontSpacingMs(3000);
    EXPECT_EQ(schedule.spacingMs(), 3000);
}

TEST(LOCQueryScheduleTest, OneSenderAtATimeOneQueryInFlightTheLoginCountsAsAQuery)
{
    LOCQuerySchedule schedule(1000);
    // Longer than the spacing: a query in flight outlasts it.
    schedule.setAnswerTimeoutMs(5000);
    EXPECT_EQ(schedule.nextEventUs(), -1) << "free";
    schedule.loginAnswered(0);
    EXPECT_FALSE(schedule.tryTake(1000 * kMs)) << "a query right after the login is not ready";
    EXPECT_EQ(schedule.nextEventUs(), 1001 * kMs);
    ASSERT_TRUE(schedule.tryTake(1001 * kMs));
    EXPECT_FALSE(schedule.tryTake(1001 * kMs)) << "another sender holds the turn";
    schedule.sent(7, 101, 1001 * kMs);
    EXPECT_TRUE(schedule.inFlight());
    // The spacing has passed: only the query in flight keeps the turn.
    EXPECT_FALSE(schedule.tryTake(2500 * kMs)) << "two queries in flight";
    EXPECT_EQ(schedule.nextEventUs(), 6001 * kMs) << "the turn waits for the answer or its timeout";
    EXPECT_FALSE(schedule.answered(7, 100, false)) << "an older query's answer";
    EXPECT_FALSE(schedule.answered(9, 101, false)) << "another kind's";
    EXPECT_TRUE(schedule.answered(0, 101, false)) << "the login's answers name their id only";
    ASSERT_TRUE(schedule.tryTake(2500 * kMs));
    schedule.sent(7, 102, 2500 * kMs);
    EXPECT_TRUE(schedule.answered(7, 102, false));
    EXPECT_FALSE(schedule.tryTake(3500 * kMs)) << "the spacing";
    ASSERT_TRUE(schedule.tryTake(3501 * kMs));
    schedule.sent(7, 103, 3501 * kMs);
    int type = 0;
    int id = 0;
    EXPECT_FALSE(schedule.expire(8500 * kMs, type, id));
    EXPECT_TRUE(schedule.expire(8501 * kMs, type, id)) << "given up after the answer timeout";
    EXPECT_EQ((QList<int>{type, id}), (QList<int>{7, 103}));
    EXPECT_TRUE(schedule.tryTake(8501 * kMs));
    schedule.refused(-2, 8501 * kMs);
    schedule.clear();
    EXPECT_EQ(schedule.nextEventUs(), -1);
    EXPECT_TRUE(schedule.tryTake(8501 * kMs));
}

// The login thread waits for its turn and for its query's answer, which the
// API's thread hands the schedule; or for its loss; or until told to stop.
TEST(LOCQueryScheduleTest, TheLoginThreadHearsWhatBecameOfItsQuery)
{
    struct Case
    {
        const char *name;
        // What the API's thread does once the query went: answer, answer with
        // an error, nothing, or the stop.
        const char *then;
        LOCQuerySchedule::Answer heard;
    };
    const Case cases[] = {
        {"answered", "answer", LOCQuerySchedule::Answered},
        // On the API's thread, before the sender has said it went.
        {"answered at once", "early", LOCQuerySchedule::Answered},
        {"answered at once with an error", "early error", LOCQuerySchedule::AnsweredWithError},
        {"answered with an error", "error", LOCQuerySchedule::AnsweredWithError},
        {"lost", "nothing", LOCQuerySchedule::Lost},
        {"stopped meanwhile", "stop", LOCQuerySchedule::Stopped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCQuerySchedule schedule(0);
        schedule.setFrontSpacingMs(0);
        // Lost quickly where that is the case; not before the answer or the
        // stop where it is not, however slow the machine (a query the
        // schedule failed to end is lost after that time).
        schedule.setAnswerTimeoutMs(QString(c.then) == "nothing" ? 100 : 10000);
        std::atomic<bool> stop{false};
        const auto stopped = [&] { return stop.load(); };
        ASSERT_TRUE(schedule.awaitTurn(stopped));
        const QString then = c.then;
        if (then.startsWith("early")) {
            EXPECT_TRUE(schedule.answered(0, 55, then == "early error"));
            // A late answer of an earlier query is not this one's.
            EXPECT_TRUE(schedule.answered(0, 54, then != "early error"));
        }
        schedule.sent(0, 55, LOCQuerySchedule::nowUs());
        std::thread api([&] {
            if (then == "answer" || then == "error")
                schedule.answered(0, 55, then == "error");
            else if (then == "stop")
                stop = true;
        });
        EXPECT_EQ(schedule.awaitAnswer(0, 55, stopped), c.heard);
        api.join();
        // The turn is free again once the query ended.
        if (c.heard != LOCQuerySchedule::Stopped) {
            EXPECT_TRUE(schedule.awaitTurn([] { return false; }));
        }
    }
    // A stop ends a wait for the turn too.
    LOCQuerySchedule schedule(0);
    schedule.setFrontSpacingMs(60000);
    schedule.loginAnswered(LOCQuerySchedule::nowUs());
    std::atomic<int> polls{0};
    EXPECT_FALSE(schedule.awaitTurn([&] { return ++polls > 3; }));
}

} // namespace
