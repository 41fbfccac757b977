/*
 * Runs the SQL text it is given: callQuery and exec both end in execPrepared, which prepares,
 * binds, executes, times and traces the statement.
 */
#include "db/SqlDao.h"

#include "db/SqlDatabase.h"

#include <QElapsedTimer>
#include <QSqlDriver>

QSqlError SqlDao::callQuery(const QString &sql, QSqlDatabase db)
{
    QSqlQuery query(db);
    return exec(query, sql, {});
}

QString SqlDao::quoted(const QSqlDatabase &db, const QString &identifier)
{
    return db.driver() ? db.driver()->escapeIdentifier(identifier, QSqlDriver::TableName) : identifier;
}

QSqlError SqlDao::exec(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    bool prepared = false;
    return execPrepared(query, sql, values, &prepared);
}

QSqlError SqlDao::execPrepared(QSqlQuery &query, const QString &sql, const QVariantList &values, bool *prepared)
{
    QElapsedTimer timer;
    timer.start();
    QSqlError error;
    // The flag stays false after a failed prepare, so a further call prepares again; once it is
    // true, updateAll's later rows only bind and execute.
    if (!*prepared && !query.prepare(sql)) {
        error = query.lastError();
    } else {
        *prepared = true;
        // Values bind by position from 0, so they must come in the order of the placeholders in
        // the SQL.
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec())
            error = query.lastError();
    }
    // A closed connection (file that cannot be opened) fails with no text of
    // its own; give the caller one.
    if (!error.isValid() && !query.isActive())
        error = QSqlError(QString(), QStringLiteral("the database connection is not open"),
                          QSqlError::ConnectionError);
    SqlDatabase::instance().traceQuery(sql, timer.elapsed(), error);
    return error;
}
