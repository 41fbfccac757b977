/*
 * Starts this same test program again, limited by a filter to the running test, with one
 * environment variable telling the child which part to play.
 */
#include "support/ChildRun.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

std::unique_ptr<QProcess> ChildRun::start(const char *variable, const QString &value, const QStringList &through)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(variable), value);
    // A sharded run's shard would leave the child's one case to another
    // shard, and the child would run nothing.
    for (const char *shard : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(QString::fromLatin1(shard));
    process->setProcessEnvironment(environment);
    // Null outside a running test, so start must be called from a test's body.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QStringList command = through;
    command << QCoreApplication::applicationFilePath()
            << QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    // With "unshare -m" given, unshare is the program and -m, this program's path and the filter
    // are its arguments. The call does not wait for the child.
    process->start(command.takeFirst(), command);
    return process;
}
