#pragma once

#include "db/LocalDBManager.h"
#include "util/DataDirectory.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh data directory for a test that runs the client's trading beside
// the simulated front: client.sqlite started in it, the key of the stored
// passwords beside it. The data directory is the default again once it goes.
class StartedDataDirectory
{
public:
    StartedDataDirectory()
    {
        EXPECT_TRUE(m_dir.isValid());
        DataDirectory::setPath(m_dir.path());
        LocalDBManager::instance()->setPasswordKeyFile(m_dir.filePath(QStringLiteral("accounts.key")));
        LocalDBManager::instance()->init();
    }
    ~StartedDataDirectory() { DataDirectory::setPath(QString()); }

    StartedDataDirectory(const StartedDataDirectory &) = delete;
    StartedDataDirectory &operator=(const StartedDataDirectory &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString databasePath() const { return filePath(QStringLiteral("client.sqlite")); }

private:
    QTemporaryDir m_dir;
};
