/*
 * Compares the columns each entity mapping registers with those the database file reports, and
 * creates or extends the tables that fall short. current() answers from the remembered set when it
 * can and otherwise runs update(), which has bringCurrent() inspect the tables and run the
 * statements, then records the outcome. m_updateMutex is taken before m_stateMutex and held across
 * the statements, while m_stateMutex covers only short reads and writes of the remembered state.
 * followFile() locks m_stateMutex itself, so callers run it before taking that mutex, which is not
 * recursive.
 */
#include "db/LocalDBSchema.h"

#include "db/CustomAccount.h"
#include "db/CustomBroker.h"
#include "db/CustomInstrument.h"
#include "db/LocalAutoStopLoss.h"
#include "db/LocalGridCond.h"
#include "db/LocalPriceCond.h"
#include "db/LocalTimeCond.h"
#include "db/SqlDao.h"
#include "db/SqlDatabase.h"
#include "db/UserPreference.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <QSqlQuery>

#include <functional>

namespace {

struct Table
{
    QString name;
    // (name, SQL type) of each column, in the registration's order.
    QList<QPair<QString, QString>> columns;
    std::function<QSqlError(QSqlDatabase)> create;
};

template <class T>
Table tableOf()
{
    Table table;
    table.name = T::mapping().tableName();
    for (const auto &column : T::mapping().columns())
        table.columns.append({column.name, column.sqlType});
    // The lambda captures nothing: T is fixed when the template is instantiated, which lets one
    // list hold the creation of unrelated entity types.
    table.create = [](QSqlDatabase db) { return SqlDao::createTable<T>(db); };
    return table;
}

// In the order a new file gets them.
const QList<Table> &tables()
{
    static const QList<Table> list = {tableOf<CustomBroker>(),      tableOf<CustomAccount>(),
                                      tableOf<CustomInstrument>(),  tableOf<LocalPriceCond>(),
                                      tableOf<LocalTimeCond>(),     tableOf<LocalGridCond>(),
                                      tableOf<LocalAutoStopLoss>(), tableOf<UserPreference>()};
    return list;
}

QString wordsOf(const QSqlError &error)
{
    // SQLite's own words ("database is locked"); a connection that could not
    // open has only the driver's.
    return error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
}

void sayToTrader(int level, const QString &text)
{
    if (level == LogLevelError)
        LOG(ERROR) << text;
    else
        LOG(INFO) << text;
    LogManager::instance()->addLog(level, text);
}

} // namespace

// What one update runs: the tables it makes current and their statements.
struct LocalDBSchema::Work
{
    QStringList tables;
    QList<std::function<QSqlError(QSqlDatabase)>> statements;
};

void LocalDBSchema::followFile()
{
    const QString file = SqlDatabase::instance().databaseName();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (file == m_file)
        return;
    // What was known of one file says nothing about another, so the set, the error and the failure
    // run start over together.
    m_file = file;
    m_current.clear();
    m_why.clear();
    m_error = QSqlError();
    m_failing = false;
}

void LocalDBSchema::forget()
{
    followFile();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_current.clear();
}

bool LocalDBSchema::allCurrent()
{
    followFile();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Only names from tables() enter m_current, so equal sizes mean that no table is missing from
    // it.
    return m_current.size() == tables().size();
}

bool LocalDBSchema::update(QSqlDatabase db)
{
    followFile();
    std::lock_guard<std::mutex> updating(m_updateMutex);
    QStringList made;
    QSqlError error;
    // Runs without m_stateMutex, because bringCurrent() locks it for each table and its statements
    // may wait on the file.
    const bool updated = bringCurrent(db, &made, &error);
    const QString why = wordsOf(error);
    bool failedBefore = false;
    bool sayFailure = false;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // made can hold names after a failure too: tables found complete are recorded even when
        // the transaction for the others was refused.
        for (const QString &table : qAsConst(made))
            m_current.insert(table);
        failedBefore = m_failing;
        m_why = updated ? QString() : why;
        m_error = updated ? QSqlError() : error;
        // Two failures followed by a success log one error and one recovery message, since
        // m_failing stays set between the failures.
        sayFailure = !updated && !m_failing;
        m_failing = !updated;
    }
    if (sayFailure)
        sayToTrader(LogLevelError, QStringLiteral("本地数据库的表结构未能更新（%1）：更新之前不写入其中未更新的表，"
                                                  "程序将定时重试")
                                       .arg(why));
    else if (updated && failedBefore)
        sayToTrader(LogLevelInfo, QStringLiteral("本地数据库的表结构已更新，各表照常写入"));
    return updated;
}

bool LocalDBSchema::bringCurrent(QSqlDatabase db, QStringList *made, QSqlError *error)
{
    Work work;
    QStringList unchanged;
    for (const Table &table : tables()) {
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            if (m_current.contains(table.name))
                continue;
        }
        QSqlQuery query(db);
        // For a table that does not exist SQLite returns no rows here, not an error, so a failure
        // means the file could not be read.
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table.name))) {
            *error = query.lastError();
            return false;
        }
        QSet<QString> present;
        // Field 1 of a table_info row is the column's name.
        while (query.next())
            present.insert(query.value(1).toString());
        if (present.isEmpty()) {
            work.tables.append(table.name);
            work.statements.append(table.create);
            continue;
        }
        bool complete = true;
        for (const auto &column : table.columns) {
            if (present.contains(column.first))
                continue;
            complete = false;
            // A LocalPriceCond table lacking just firingRef and firingDay adds two such
            // statements, while its name enters work.tables once.
            const QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 DEFAULT NULL")
                                    .arg(table.name, column.first, column.second);
            work.statements.append([sql](QSqlDatabase on) { return SqlDao::callQuery(sql, on); });
        }
        (complete ? unchanged : work.tables).append(table.name);
    }
    *made = unchanged;
    if (work.statements.isEmpty())
        return true;
    if (!db.transaction()) {
        *error = db.lastError();
        return false;
    }
    // SQLite's schema changes are transactional, so one refused statement undoes the tables and
    // columns made before it in this loop.
    for (const auto &statement : qAsConst(work.statements)) {
        const QSqlError failed = statement(db);
        if (failed.isValid()) {
            *error = failed;
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *error = db.lastError();
        // A commit refused because the file is busy leaves SQLite's transaction open; the rollback
        // ends it so that the connection can begin another.
        db.rollback();
        return false;
    }
    // Added only after the commit, as an earlier report would mark tables current whose changes a
    // rollback had undone.
    made->append(work.tables);
    return true;
}

bool LocalDBSchema::current(const QString &table, QSqlDatabase db, QString *why, QSqlError *error)
{
    followFile();
    const auto known = [&] {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_current.contains(table))
            return true;
        for (const Table &listed : tables()) {
            if (listed.name == table)
                return false;
        }
        return true;
    };
    if (known())
        return true;
    // The result is not used: the update can fail for another table while this one was found
    // complete, so known() is asked again.
    update(db);
    if (known())
        return true;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    *why = QStringLiteral("表结构尚未更新（%1），暂不写入").arg(m_why);
    if (error)
        *error = m_error;
    return false;
}
