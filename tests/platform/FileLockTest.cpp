#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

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
