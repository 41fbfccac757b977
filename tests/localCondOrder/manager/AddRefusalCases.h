#pragma once

#include "db/SqliteFile.h"
#include "support/SqliteTool.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// The two ways the database refuses to store a conditional order added: a
// full disk (the table takes no new row) and another program holding the
// database past the busy wait (another connection's write transaction;
// the client's insert fails after SqlDatabase::busyTimeoutMs).
struct AddRefusal
{
    const char *name;
    bool locked;
};

inline std::vector<AddRefusal> addRefusals()
{
    return {{"a full disk", false}, {"another program holding the database", true}};
}

// Makes the database refuse new rows of the table while it exists. Made
// and destroyed on one thread.
class RefusedAdds
{
public:
    RefusedAdds(const AddRefusal &how, QString databasePath, QString table)
        : m_path(std::move(databasePath))
    {
        if (how.locked) {
            m_lock = std::make_unique<SqliteFile>(m_path);
            EXPECT_EQ(m_lock->exec(QStringLiteral("begin exclusive")), QString());
        } else {
            SqliteTool::output(m_path, QStringLiteral("create trigger refuseAdd before insert on %1 "
                                                      "begin select raise(abort, 'disk full'); end;")
                                           .arg(table));
        }
    }

    ~RefusedAdds()
    {
        if (m_lock)
            EXPECT_EQ(m_lock->exec(QStringLiteral("rollback")), QString());
        else
            SqliteTool::output(m_path, QStringLiteral("drop trigger refuseAdd"));
    }

    RefusedAdds(const RefusedAdds &) = delete;
    RefusedAdds &operator=(const RefusedAdds &) = delete;

private:
    QString m_path;
    std::unique_ptr<SqliteFile> m_lock;
};
