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
    QElapsedTimer timer;
    timer.start();
    QSqlError error;
    if (!query.prepare(sql)) {
        error = query.lastError();
    } else {
        for (const QVariant &value : values)
            query.addBindValue(value);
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
