#include "LocalDbTest.h"
#include "UnreadableTable.h"

#include "support/SqliteTool.h"

#include <QUuid>

// The database's own name, which files kept beside it name: made once, at
// the first need, and the same at every read after; a database without one
// (new, or an older version's without the table) gets one of its own. A
// read that fails is told apart from a database with none, and one that
// cannot store its name has none.
TEST_F(StartedDbTest, TheDatabaseHasANameOfItsOwnMadeOnce)
{
    QString first;
    ASSERT_TRUE(db()->databaseIdentity(&first));
    EXPECT_FALSE(QUuid(first).isNull()) << qPrintable(first);
    EXPECT_EQ(first.size(), 36);
    QString again;
    ASSERT_TRUE(db()->databaseIdentity(&again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(SqliteTool::output(databasePath(), QStringLiteral("select count(*) from DatabaseIdentity")).trimmed(),
              "1");

    const struct
    {
        const char *name;
        const char *sql;
    } fresh[] = {
        {"a database whose name was lost", "delete from DatabaseIdentity"},
        {"an older version's database, without the table", "drop table DatabaseIdentity"},
    };
    for (const auto &c : fresh) {
        SCOPED_TRACE(c.name);
        SqliteTool::output(databasePath(), QString::fromLatin1(c.sql));
        QString name;
        ASSERT_TRUE(db()->databaseIdentity(&name));
        EXPECT_FALSE(QUuid(name).isNull());
        EXPECT_NE(name, first);
        first = name;
    }

    {
        UnreadableTable locked(databasePath(), QStringLiteral("DatabaseIdentity"),
                               UnreadableTable::LockedByAnotherConnection);
        QString name = QStringLiteral("left over");
        EXPECT_FALSE(db()->databaseIdentity(&name));
        EXPECT_TRUE(name.isEmpty());
    }

    SqliteTool::output(databasePath(), QStringLiteral("delete from DatabaseIdentity"));
    SqliteTool::output(databasePath(), QStringLiteral("create trigger refuseName before insert on DatabaseIdentity "
                                                      "begin select raise(abort, 'disk full'); end;"));
    QString none = QStringLiteral("left over");
    EXPECT_TRUE(db()->databaseIdentity(&none));
    EXPECT_TRUE(none.isEmpty());
}
