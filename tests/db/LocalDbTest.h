#pragma once

#include "db/LocalDBManager.h"
#include "util/DataDirectory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs each test with a fresh, empty data directory, where the client keeps
// client.sqlite, and another fresh working directory: the database must not
// depend on where the client was started. Tests of an empty start call
// start() themselves; the Started fixture starts the client in SetUp.
class LocalDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_workingDir.isValid());
        DataDirectory::setPath(m_dir.path());
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_workingDir.path()));
        db()->setPasswordKeyFile(passwordKeyPath());
    }

    void TearDown() override
    {
        QDir::setCurrent(m_previousDir);
        DataDirectory::setPath(QString());
    }

    static LocalDBManager *db() { return LocalDBManager::instance(); }

    void start() { db()->init(); }

    QString databasePath() const { return m_dir.filePath(QStringLiteral("client.sqlite")); }
    // The user's key of the stored account passwords, kept in the test's folder.
    QString passwordKeyPath() const { return m_dir.filePath(QStringLiteral("accounts.key")); }

    QByteArray fileBytes() const
    {
        QFile file(databasePath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_workingDir;
    QString m_previousDir;
};

class StartedDbTest : public LocalDbTest
{
protected:
    void SetUp() override
    {
        LocalDbTest::SetUp();
        start();
    }
};
