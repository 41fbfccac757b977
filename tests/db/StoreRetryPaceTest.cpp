#include "db/StoreRetryPace.h"

#include <gtest/gtest.h>

// A database that refuses writes is tried again a second after the refusal,
// then twice as long after each further one, never more than 15 s apart;
// one that takes a write is tried at once again, and the refusals' run
// starts afresh.
TEST(StoreRetryPaceTest, TriesAfterDoublingPausesUpToTheLongest)
{
    StoreRetryPace pace(StoreRetryPace::Pauses{});
    EXPECT_TRUE(pace.due(0));
    EXPECT_TRUE(pace.refused(0));
    const struct
    {
        qint64 refusedAt;
        qint64 nextTry;
    } tries[] = {{0, 1000}, {1000, 3000}, {3000, 7000}, {7000, 15000}, {15000, 30000}, {30000, 45000}};
    for (const auto &t : tries) {
        SCOPED_TRACE(t.refusedAt);
        if (t.refusedAt > 0) {
            EXPECT_FALSE(pace.refused(t.refusedAt));
        }
        EXPECT_FALSE(pace.due(t.nextTry - 1));
        EXPECT_TRUE(pace.due(t.nextTry));
    }
    EXPECT_EQ(pace.taken(45500), 45500);
    EXPECT_FALSE(pace.refusing());
    EXPECT_TRUE(pace.due(45500));
    EXPECT_EQ(pace.taken(46000), -1);
    EXPECT_TRUE(pace.refused(50000));
    EXPECT_FALSE(pace.due(50999));
    EXPECT_TRUE(pace.due(51000));
}
