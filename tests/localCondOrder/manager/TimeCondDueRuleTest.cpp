#include "localCondOrder/manager/TimeCondDueRule.h"

#include <gtest/gtest.h>

// 2024-01-05 is a Friday, 01-06 a Saturday, 01-07 a Sunday, 01-08 a Monday.
// "trading": the order's product is in its trading phase at that moment.
TEST(TimeCondDueRuleTest, DueMoments)
{
    struct Case {
        const char *created;
        const char *trigger;
        const char *now;
        bool trading;
        bool due;
    };
    const Case cases[] = {
        // Later the same weekday, trading or not.
        {"20240103 09:00:00", "09:30:00", "2024-01-03T09:29:59", true, false},
        {"20240103 09:00:00", "09:30:00", "2024-01-03T09:30:00", true, true},
        {"20240103 09:00:00", "09:30:00", "2024-01-03T09:30:00", false, true},
        // Across midnight: made in the night session for the next morning.
        {"20240103 21:00:00", "09:30:00", "2024-01-03T21:00:15", true, false},
        {"20240103 21:00:00", "09:30:00", "2024-01-03T23:59:59", true, false},
        {"20240103 21:00:00", "09:30:00", "2024-01-04T09:29:45", false, false},
        {"20240103 21:00:00", "09:30:00", "2024-01-04T09:30:00", false, true},
        // Overdue orders stay due.
        {"20240103 21:00:00", "09:30:00", "2024-01-05T14:00:00", false, true},
        // Made at its own trigger time: the next day's.
        {"20240103 09:30:00", "09:30:00", "2024-01-03T09:30:10", true, false},
        {"20240103 09:30:00", "09:30:00", "2024-01-04T09:30:00", true, true},
        // Friday's night session runs into Saturday morning, before 03:00.
        {"20240105 21:00:00", "01:00:00", "2024-01-06T00:59:59", true, false},
        {"20240105 21:00:00", "01:00:00", "2024-01-06T01:00:00", true, true},
        {"20240105 21:00:00", "01:00:00", "2024-01-06T01:00:00", false, true},
        // Made the evening before for Saturday after 03:00: a market that
        // trades at the weekend fires it at its time, a real one on Monday
        // at the same time, not at Monday's open.
        {"20240105 21:00:00", "09:30:00", "2024-01-06T09:29:45", true, false},
        {"20240105 21:00:00", "09:30:00", "2024-01-06T09:30:00", true, true},
        {"20240105 21:00:00", "09:30:00", "2024-01-06T09:30:00", false, false},
        {"20240105 21:00:00", "09:30:00", "2024-01-08T09:00:00", true, false},
        {"20240105 21:00:00", "09:30:00", "2024-01-08T09:30:00", true, true},
        // Made on Saturday for Sunday morning.
        {"20240106 20:00:00", "09:30:00", "2024-01-07T09:30:00", true, true},
        {"20240106 20:00:00", "09:30:00", "2024-01-07T09:30:00", false, false},
        {"20240106 20:00:00", "09:30:00", "2024-01-08T09:30:00", true, true},
        // Made during the weekend for a minute later.
        {"20240106 10:00:00", "10:01:00", "2024-01-06T10:00:45", true, false},
        {"20240106 10:00:00", "10:01:00", "2024-01-06T10:01:00", true, true},
        {"20240106 10:00:00", "10:01:00", "2024-01-06T10:01:00", false, false},
        {"20240106 10:00:00", "10:01:00", "2024-01-08T10:01:00", false, true},
        // Made on Sunday evening for Monday morning: not the weekend's.
        {"20240107 21:00:00", "09:30:00", "2024-01-07T23:00:00", true, false},
        {"20240107 21:00:00", "09:30:00", "2024-01-08T09:30:00", true, true},
        // Without a creation time: times of day only.
        {"", "09:30:00", "2024-01-03T09:29:59", true, false},
        {"", "09:30:00", "2024-01-03T09:30:00", false, true},
        {"garbage", "09:30:00", "2024-01-03T21:00:00", true, true},
        // A trigger time not readable: never due.
        {"", "09:30", "2024-01-03T21:00:00", true, false},
        {"20240103 09:00:00", "09:30", "2024-01-04T21:00:00", true, false},
    };
    for (const Case &c : cases) {
        const QTime trigger = QTime::fromString(QString::fromLatin1(c.trigger), QStringLiteral("hh:mm:ss"));
        const QDateTime now = QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate);
        ASSERT_TRUE(now.isValid()) << c.now;
        EXPECT_EQ(TimeCondDueRule::fellDueAt(QString::fromLatin1(c.created), trigger, now, c.trading).isValid(), c.due)
            << c.created << " " << c.trigger << " at " << c.now << (c.trading ? " trading" : " not trading");
    }
}

// The window after the due time, or after the trader's start when later:
// its end still counts, a millisecond past it does not.
TEST(TimeCondDueRuleTest, PastTheWindow)
{
    struct Case {
        const char *due;
        const char *started;
        const char *now;
        bool past;
    };
    const Case cases[] = {
        {"2024-01-03T09:05:00", "", "2024-01-03T09:05:00", false},
        {"2024-01-03T09:05:00", "", "2024-01-03T09:05:59", false},
        {"2024-01-03T09:05:00", "", "2024-01-03T09:06:00", false},
        {"2024-01-03T09:05:00", "", "2024-01-03T09:06:00.001", true},
        {"2024-01-03T09:05:00", "", "2024-01-03T09:06:01", true},
        {"2024-01-03T09:05:00", "", "2024-01-04T09:05:30", true},
        // Started by the trader: the window runs from the start.
        {"2024-01-03T09:05:00", "2024-01-03T10:00:00", "2024-01-03T10:01:00", false},
        {"2024-01-03T09:05:00", "2024-01-03T10:00:00", "2024-01-03T10:01:01", true},
        // A start before the due time moves nothing.
        {"2024-01-03T09:05:00", "2024-01-03T09:00:00", "2024-01-03T09:06:01", true},
        // Not due.
        {"", "", "2024-01-03T09:06:01", false},
    };
    const auto moment = [](const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); };
    for (const Case &c : cases) {
        ASSERT_TRUE(moment(c.now).isValid()) << c.now;
        EXPECT_EQ(TimeCondDueRule::pastWindow(moment(c.due), moment(c.started), moment(c.now), 60000), c.past)
            << "due " << c.due << " started " << c.started << " at " << c.now;
    }
}
