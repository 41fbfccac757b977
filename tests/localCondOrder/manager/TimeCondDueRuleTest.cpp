#include "localCondOrder/manager/TimeCondDueRule.h"

#include <gtest/gtest.h>

// 2024-01-05 is a Friday.
TEST(TimeCondDueRuleTest, DueMoments)
{
    struct Case {
        const char *created;
        const char *trigger;
        const char *now;
        bool due;
    };
    const Case cases[] = {
        // Later the same day.
        {"20240103 09:00:00", "09:30:00", "2024-01-03T09:29:59", false},
        {"20240103 09:00:00", "09:30:00", "2024-01-03T09:30:00", true},
        // Across midnight: made in the night session for the next morning.
        {"20240103 21:00:00", "09:30:00", "2024-01-03T21:00:15", false},
        {"20240103 21:00:00", "09:30:00", "2024-01-03T23:59:59", false},
        {"20240103 21:00:00", "09:30:00", "2024-01-04T09:29:45", false},
        {"20240103 21:00:00", "09:30:00", "2024-01-04T09:30:00", true},
        // Overdue orders stay due.
        {"20240103 21:00:00", "09:30:00", "2024-01-05T14:00:00", true},
        // Made at its own trigger time: the next day's.
        {"20240103 09:30:00", "09:30:00", "2024-01-03T09:30:10", false},
        {"20240103 09:30:00", "09:30:00", "2024-01-04T09:30:00", true},
        // Made on Friday for the morning: Monday, not Saturday nor Monday's open.
        {"20240105 21:00:00", "09:30:00", "2024-01-06T09:30:00", false},
        {"20240105 21:00:00", "09:30:00", "2024-01-08T09:00:00", false},
        {"20240105 21:00:00", "09:30:00", "2024-01-08T09:30:00", true},
        // Friday's night session runs into Saturday morning.
        {"20240105 21:00:00", "01:00:00", "2024-01-06T00:59:59", false},
        {"20240105 21:00:00", "01:00:00", "2024-01-06T01:00:00", true},
        // Made during the weekend.
        {"20240106 10:00:00", "14:00:00", "2024-01-06T14:00:00", false},
        {"20240106 10:00:00", "14:00:00", "2024-01-08T14:00:00", true},
        // Without a creation time: times of day only.
        {"", "09:30:00", "2024-01-03T09:29:59", false},
        {"", "09:30:00", "2024-01-03T09:30:00", true},
        {"garbage", "09:30:00", "2024-01-03T21:00:00", true},
    };
    for (const Case &c : cases) {
        const QTime trigger = QTime::fromString(QString::fromLatin1(c.trigger), QStringLiteral("hh:mm:ss"));
        const QDateTime now = QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate);
        ASSERT_TRUE(now.isValid()) << c.now;
        EXPECT_EQ(TimeCondDueRule::isDue(QString::fromLatin1(c.created), trigger, now), c.due)
            << c.created << " " << c.trigger << " at " << c.now;
    }
}
