#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <utility>

// One holder at a time; the lock goes with its holder, and nothing but the
// lock file is ever made.
TEST(FileLockTest, OneHolderAtATimeAndNothingBesideTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral(".update.lock"));
    QString error;
    int checkpoints = 0;
    auto first = std::make_unique<FileLock>();
    first->onCheckpoint = [&checkpoints] { ++checkpoints; };
    ASSERT_EQ(first->tryLock(path, &error), FileLock::Result::Locked) << error.toStdString();
    EXPECT_EQ(checkpoints, 2);
    FileLock second;
    EXPECT_EQ(second.tryLock(path, &error), FileLock::Result::HeldElsewhere);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".update.lock")});
    first.reset();
    EXPECT_EQ(second.tryLock(path, &error), FileLock::Result::Locked) << error.toStdString();
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST(FileLockTest, ALinkInPlaceOfTheFileIsNotFollowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    const QString path = dir.filePath(QStringLiteral(".update.lock"));
    ASSERT_TRUE(QFile::link(target, path));
    FileLock lock;
    QString error;
    EXPECT_EQ(lock.tryLock(path, &error), FileLock::Result::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

// A waiting lock takes the file once its holder lets go within the wait, and
// says it is held elsewhere when the wait ends first.
TEST(FileLockTest, AWaitingLockTakesTheFileOnceItsHolderLetsGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.write.lock"));
    QString error;
    auto holder = std::make_unique<FileLock>();
    ASSERT_EQ(holder->tryLock(path, &error), FileLock::Result::Locked) << error.toStdString();
    FileLock waiter;
    EXPECT_EQ(waiter.lockWithin(path, 0, &error), FileLock::Result::HeldElsewhere);
    EXPECT_EQ(waiter.lockWithin(path, 20, &error), FileLock::Result::HeldElsewhere);

    // Let go from another thread once the waiter has the file open.
    std::promise<void> opened;
    std::thread letGo([&] {
        opened.get_future().wait();
        holder.reset();
    });
    bool first = true;
    waiter.onCheckpoint = [&] {
        if (std::exchange(first, false))
            opened.set_value();
    };
    EXPECT_EQ(waiter.lockWithin(path, 60000, &error), FileLock::Result::Locked) << error.toStdString();
    letGo.join();
    FileLock third;
    EXPECT_EQ(third.tryLock(path, &error), FileLock::Result::HeldElsewhere);
}
