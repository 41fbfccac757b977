// What the trader reads of a statement the local database refused: a file
// another program holds, in the one form the start's splash uses too, or
// the database's own error; and a window's own text followed by it.
#include "db/StoreRefusal.h"

#include "LocalDbTest.h"
#include "ShortBusyWait.h"
#include "SqliteFile.h"
#include "db/LocalStore.h"
#include "support/WaitFor.h"
#include "util/PostedCalls.h"

#include <QSqlError>

#include <optional>

namespace {

const QString held = QStringLiteral("本地数据库正被其他程序占用，请关闭占用它的程序后重试");

CustomInstrument watched(const char *id)
{
    CustomInstrument row;
    row.instrumentid = QString::fromLatin1(id);
    return row;
}

} // namespace

// The refusals of a write as the database gives them: another connection's
// write transaction (SQLite's busy), a trigger that aborts (a full disk),
// and a held file whose refusal comes with SQLite's words only (a commit).
TEST_F(StartedDbTest, ARefusedStatementNamesWhatHeldIt)
{
    ShortBusyWait shortWait;
    struct Case
    {
        const char *name;
        const char *holderSql;
        const char *release;
        QString told;
    } cases[] = {
        {"another program's write transaction", "BEGIN EXCLUSIVE", "ROLLBACK", held},
        {"a full disk", "CREATE TRIGGER full BEFORE INSERT ON CustomInstrument BEGIN SELECT RAISE(ABORT, 'disk full'); END",
         "DROP TRIGGER full", QStringLiteral("本地数据库出错（disk full）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteFile holder(databasePath());
        ASSERT_EQ(holder.exec(QString::fromLatin1(c.holderSql)), QString());
        StoreRefusal::forget();
        EXPECT_FALSE(db()->insertCustomInstrument(watched("rb2405")));
        EXPECT_EQ(StoreRefusal::lastRefused(), c.told);
        ASSERT_EQ(holder.exec(QString::fromLatin1(c.release)), QString());
    }
    StoreRefusal::forget();
    EXPECT_TRUE(db()->insertCustomInstrument(watched("rb2405")));
    EXPECT_EQ(StoreRefusal::lastRefused(), QString());

    QSqlError commit(QStringLiteral("Unable to commit transaction"), QStringLiteral("database is locked"),
                     QSqlError::TransactionError);
    EXPECT_TRUE(StoreRefusal::isHeld(commit));
    EXPECT_EQ(StoreRefusal::of(commit), held);
}

// A window's own text keeps its words, the reason after it: after "：", or
// as the next sentence of a text that ends one; alone when no reason is
// known.
TEST(StoreRefusalTest, AWindowShowsItsOwnTextAndWhyAfterIt)
{
    const struct
    {
        const char *own;
        QString why;
        const char *shown;
    } cases[] = {
        {"添加账号失败880009", held, "添加账号失败880009：本地数据库正被其他程序占用，请关闭占用它的程序后重试"},
        {"网格单添加失败！", held, "网格单添加失败！本地数据库正被其他程序占用，请关闭占用它的程序后重试"},
        {"账户数据删除失败", QString(), "账户数据删除失败"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoreRefusal::shown(QString::fromUtf8(c.own), c.why).toStdString(), c.shown);
}

// A change the store thread made and the database refused answers what
// held it; the owner's own refusal keeps its words.
TEST_F(StartedDbTest, AStoredChangeAnswersWhatHeldTheDatabase)
{
    ShortBusyWait shortWait;
    LocalStore store;
    QObject context;
    PostedCalls answers(&context);
    std::optional<LocalStore::Change> answered;
    const auto change = [&](LocalStore::ChangeBody body) {
        answered.reset();
        store.change({QStringLiteral("自选合约"), QStringLiteral("加入自选合约rb2405")}, std::move(body),
                     answers.poster(), [&](const LocalStore::Change &done) { answered = done; });
        EXPECT_TRUE(waitFor([&] { return answered.has_value(); }));
    };
    SqliteFile holder(databasePath());
    ASSERT_EQ(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    change([](QString *, qint64 *) { return LocalDBManager::instance()->insertCustomInstrument(watched("rb2405")); });
    EXPECT_FALSE(answered->stored);
    EXPECT_EQ(answered->words, held);
    change([](QString *refusal, qint64 *) {
        *refusal = QStringLiteral("合约rb2405已在自选中");
        return false;
    });
    EXPECT_EQ(answered->words, QStringLiteral("合约rb2405已在自选中"));
    ASSERT_EQ(holder.exec(QStringLiteral("ROLLBACK")), QString());
    change([](QString *, qint64 *) { return LocalDBManager::instance()->insertCustomInstrument(watched("rb2405")); });
    EXPECT_TRUE(answered->stored);
    EXPECT_EQ(answered->words, QString());
}
