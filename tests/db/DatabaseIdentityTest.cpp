#include "LocalDbTest.h"
#include "UnreadableTable.h"

#include "support/SqliteTool.h"

#include <QUuid>

// The database's own name, which files kept beside it name: read as it is
// stored, and made only when asked (once the notes that go by it were
// dealt with), then the same at every read after. A database without one
// (new, its row deleted or changed into no name, or an older version's
// without the table) reads as having none until it is named anew; a name
// stored is never replaced. A read that fails is told apart from a
// database with none, and one that cannot store its name has none.
TEST_F(StartedDbTest, TheDatabaseHasANameOfItsOwnMadeOnce)
{
    QString first = QStringLiteral("left over");
    ASSERT_TRUE(db()->databaseIdentity(&first));
    EXPECT_TRUE(first.isEmpty());
    ASSERT_TRUE(db()->nameDatabase(&first));
    EXPECT_FALSE(QUuid(first).isNull()) << qPrintable(first);
    EXPECT_EQ(first.size(), 36);
    for (const auto read : {&LocalDBManager::databaseIdentity, &LocalDBManager::nameDatabase}) {
        QString again;
        ASSERT_TRUE((db()->*read)(&again));
        EXPECT_EQ(again, first);
    }
    EXPECT_EQ(SqliteTool::output(databasePath(), QStringLiteral("select count(*) from DatabaseIdentity")).trimmed(),
              "1");

    const struct
    {
        const char *name;
        const char *sql;
    } lost[] = {
        {"a database whose name was lost", "delete from DatabaseIdentity"},
        {"a name changed by hand into none", "update DatabaseIdentity set identity = 'copied by hand'"},
        {"an older version's database, without the table", "drop table DatabaseIdentity"},
    };
    for (const auto &c : lost) {
        SCOPED_TRACE(c.name);
        SqliteTool::output(databasePath(), QString::fromLatin1(c.sql));
        QString name = QStringLiteral("left over");
        ASSERT_TRUE(db()->databaseIdentity(&name));
        EXPECT_TRUE(name.isEmpty());
        ASSERT_TRUE(db()->nameDatabase(&name));
        EXPECT_FALSE(QUuid(name).isNull());
        EXPECT_NE(name, first);
        EXPECT_EQ(SqliteTool::output(databasePath(), QStringLiteral("select id, identity from DatabaseIdentity")).trimmed(),
                  QStringLiteral("1|%1").arg(name));
        first = name;
    }

    {
        UnreadableTable locked(databasePath(), QStringLiteral("DatabaseIdentity"),
                               UnreadableTable::LockedByAnotherConnection);
        for (const auto read : {&LocalDBManager::databaseIdentity, &LocalDBManager::nameDatabase}) {
            QString name = QStringLiteral("left over");
            EXPECT_FALSE((db()->*read)(&name));
            EXPECT_TRUE(name.isEmpty());
        }
    }

    SqliteTool::output(databasePath(), QStringLiteral("delete from DatabaseIdentity"));
    SqliteTool::output(databasePath(), QStringLiteral("create trigger refuseName before insert on DatabaseIdentity "
                                                      "begin select raise(abort, 'disk full'); end;"));
    QString none = QStringLiteral("left over");
    EXPECT_TRUE(db()->nameDatabase(&none));
    EXPECT_TRUE(none.isEmpty());
}
