#pragma once

#include "db/SqliteFile.h"
#include "support/SqliteTool.h"

#include <QString>

#include <memory>

#include <gtest/gtest.h>

// Makes a table of a database file unreadable to the client's connections
// while it exists, the two ways a start meets in the field: another
// connection (another process) holds an exclusive transaction, which the
// client's reads wait for (SqlDatabase::busyTimeoutMs) and then fail on; or
// the table is not there under its name. Readable again once destroyed.
// Made and destroyed on one thread.
class UnreadableTable
{
public:
    enum How { LockedByAnotherConnection, Renamed };

    UnreadableTable(QString databasePath, QString table, How how)
        : m_path(std::move(databasePath))
        , m_table(std::move(table))
    {
        if (how == LockedByAnotherConnection) {
            m_lock = std::make_unique<SqliteFile>(m_path);
            EXPECT_EQ(m_lock->exec(QStringLiteral("begin exclusive")), QString());
        } else {
            SqliteTool::output(m_path, QStringLiteral("alter table %1 rename to %1Aside").arg(m_table));
        }
    }

    ~UnreadableTable()
    {
        if (m_lock)
            EXPECT_EQ(m_lock->exec(QStringLiteral("rollback")), QString());
        else
            SqliteTool::output(m_path, QStringLiteral("alter table %1Aside rename to %1").arg(m_table));
    }

    UnreadableTable(const UnreadableTable &) = delete;
    UnreadableTable &operator=(const UnreadableTable &) = delete;

    static const char *nameOf(How how)
    {
        return how == LockedByAnotherConnection ? "a lock held by another connection" : "the table renamed";
    }

private:
    QString m_path;
    QString m_table;
    std::unique_ptr<SqliteFile> m_lock;
};
