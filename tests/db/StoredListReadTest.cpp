#include "db/StoredListRead.h"

#include "support/LogCapture.h"
#include "support/UserTextCapture.h"
#include "support/WaitFor.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

const StoredListRead::Words kWords{QStringLiteral("交易账户"), QStringLiteral("不会列出"),
                                   QStringLiteral("新增、修改或删除交易账户"), QStringLiteral("，照常列出")};

// A list whose reads give what the test sets, the tries on this thread.
struct ListUnderTest
{
    explicit ListUnderTest(StoreRetryPace::Pauses pauses = {10, 50})
        : list(kWords, {&context, {}, pauses, [this] { return putOff; }},
               [this] {
                   ++reads;
                   return outcome;
               },
               [this](bool unread) { changes.push_back(unread); })
    {
    }

    QObject context;
    // Work of the thread waits: a try due waits for it.
    bool putOff = false;
    StoredListRead::Outcome outcome = StoredListRead::Outcome::Failed;
    int reads = 0;
    std::vector<bool> changes;
    StoredListRead list;
};

const QString kFailed = QStringLiteral("交易账户未能从本地数据库读出：已保存的交易账户暂未加载，不会列出；"
                                       "程序将定时重新读取，读出后即加载，无需重新启动程序；"
                                       "读出前不能新增、修改或删除交易账户");

} // namespace

// A start's read the database refused is no empty list: the trader is told
// once, every change is refused with one form of words, and the read is
// tried again (without a word each time) until it reads, which is told too.
TEST(StoredListReadTest, ARefusedReadIsToldRefusesChangesAndIsTriedUntilItReads)
{
    UserTextCapture user;
    ListUnderTest t;
    EXPECT_FALSE(t.list.start());
    EXPECT_TRUE(t.list.unread());
    EXPECT_EQ(user.notices(kFailed, 1), 1);
    EXPECT_EQ(t.list.notLoadedText(), QStringLiteral("已保存的交易账户未能从本地数据库读出，暂未加载"));
    {
        LogCapture log;
        QString words;
        EXPECT_TRUE(t.list.refuses(QStringLiteral("新增账户880001"), &words));
        EXPECT_EQ(words, QStringLiteral("已保存的交易账户尚未从本地数据库读出，暂不能新增账户880001：读出后再试"));
        EXPECT_EQ(log.count(words), 1);
    }
    ASSERT_TRUE(waitFor([&] { return t.reads >= 3; }));
    EXPECT_EQ(user.notices(kFailed), 1);
    t.outcome = StoredListRead::Outcome::Read;
    ASSERT_TRUE(waitFor([&] { return !t.list.unread(); }));
    EXPECT_EQ(user.notices(QStringLiteral("秒未能读取）：已保存的交易账户现已加载，照常列出"), 1), 1);
    EXPECT_EQ(t.changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(t.list.refuses(QStringLiteral("新增账户880001"), nullptr));
    EXPECT_TRUE(t.list.refusal(QStringLiteral("新增账户880001")).isEmpty());
    // No more tries once it read.
    const int reads = t.reads;
    QObject wait;
    bool passed = false;
    QTimer::singleShot(100, &wait, [&] { passed = true; });
    ASSERT_TRUE(waitFor([&] { return passed; }));
    EXPECT_EQ(t.reads, reads);
}

// The ordinary start reads at once, says nothing and refuses nothing; a
// read given up (what the rows depend on cannot be read, the owner says
// why) is not tried again and refuses nothing either.
TEST(StoredListReadTest, AReadAndAGivenUpReadTryNoMore)
{
    for (const StoredListRead::Outcome outcome : {StoredListRead::Outcome::Read, StoredListRead::Outcome::GivenUp}) {
        SCOPED_TRACE(int(outcome));
        UserTextCapture user;
        ListUnderTest t({1, 1});
        t.outcome = outcome;
        EXPECT_EQ(t.list.start(), outcome == StoredListRead::Outcome::Read);
        EXPECT_FALSE(t.list.unread());
        EXPECT_TRUE(t.changes.empty());
        EXPECT_FALSE(t.list.refuses(QStringLiteral("新增账户880001"), nullptr));
        bool passed = false;
        QTimer::singleShot(50, &t.context, [&] { passed = true; });
        ASSERT_TRUE(waitFor([&] { return passed; }));
        EXPECT_EQ(t.reads, 1);
        EXPECT_EQ(user.notices(kFailed), 0);
    }
}

// A try due while other work of its thread waits (the trader's changes
// posted to the store thread) waits for that work: a try may wait out a
// held database's busy time, and the changes would wait behind it.
TEST(StoredListReadTest, ATryDueWaitsWhileOtherWorkWaits)
{
    ListUnderTest t({1, 1});
    t.putOff = true;
    EXPECT_FALSE(t.list.start());
    bool passed = false;
    QTimer::singleShot(50, &t.context, [&] { passed = true; });
    ASSERT_TRUE(waitFor([&] { return passed; }));
    EXPECT_EQ(t.reads, 1);
    t.putOff = false;
    t.outcome = StoredListRead::Outcome::Read;
    ASSERT_TRUE(waitFor([&] { return !t.list.unread(); }));
    EXPECT_EQ(t.reads, 2);
}
