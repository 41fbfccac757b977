/*
 * Checks two helpers: one reads a date from the leading digits of a text, the other waits a given
 * time while Qt's event loop runs on. The wait is judged by wall time, by the thread's CPU time
 * and by whether a timer fired meanwhile.
 */
#include "message/market/HttpCommUtil.h"

#include "support/ThreadCpuTime.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Eight digits are needed and later ones are ignored; an impossible date, or year 0, gives a null
// QDate.
TEST(HttpCommUtilDateTest, ParseCompactDate)
{
    const struct
    {
        const char *text;
        QDate date;
    } cases[] = {
        {"20240105", QDate(2024, 1, 5)},
        {"20240229", QDate(2024, 2, 29)},
        {"202401051530", QDate(2024, 1, 5)},
        {"20230229", QDate()},
        {"2024", QDate()},
        {"202401", QDate()},
        {"2024ab05", QDate()},
        {"20241301", QDate()},
        {"00000105", QDate()},
        {"", QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpCommUtil::parseCompactDate(c.text), c.date) << c.text;
}

TEST(HttpCommUtilWaitTest, KeepsEventsRunningUntilTheTimeIsUp)
{
    bool fired = false;
    QTimer::singleShot(10, [&fired] { fired = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    const double cpuBefore = threadCpuMs();
    HttpCommUtil::waitWithEvents(150);
    // Blocks between events instead of polling: a small share of the wait.
    EXPECT_LT(threadCpuMs() - cpuBefore, 15.0);
    EXPECT_GE(elapsed.elapsed(), 150);
    EXPECT_TRUE(fired);
}

TEST(HttpCommUtilWaitTest, ZeroReturnsWithoutProcessingEvents)
{
    bool fired = false;
    // A zero timer fires on the next pass of the event loop, so an unset flag shows there was
    // none.
    QTimer::singleShot(0, [&fired] { fired = true; });
    HttpCommUtil::waitWithEvents(0);
    EXPECT_FALSE(fired);
    HttpCommUtil::waitWithEvents(-5);
    EXPECT_FALSE(fired);
}

} // namespace
