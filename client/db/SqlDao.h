#pragma once

#include "db/SqlEntityMapping.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Statements over the registered entities (see SqlEntityMapping), each run on
// the connection it is given. Table and column names come from the
// registrations alone; every value goes in as a bound value. Each call returns
// the statement's error, invalid on success.
class SqlDao
{
public:
    // CREATE TABLE IF NOT EXISTS from the registration; an existing table
    // stays as it is, rows included.
    template <class T>
    static QSqlError createTable(QSqlDatabase db)
    {
        const SqlEntityMapping<T> &mapping = T::mapping();
        QStringList definitions;
        for (const auto &c : mapping.columns()) {
            QString definition = quoted(db, c.name) + QLatin1Char(' ') + c.sqlType;
            if (c.primaryKey)
                definition += QStringLiteral(" NOT NULL PRIMARY KEY");
            if (c.autoIncrement)
                definition += QStringLiteral(" AUTOINCREMENT");
            definitions << definition;
        }
        const QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                                .arg(quoted(db, mapping.tableName()), definitions.join(QStringLiteral(", ")));
        return callQuery(sql, db);
    }

    // Inserts every column but a database-numbered key; that key, as the
    // database assigned it, is written back into the entity.
    template <class T>
    static QSqlError insert(T &entity, QSqlDatabase db)
    {
        const SqlEntityMapping<T> &mapping = T::mapping();
        QStringList names;
        QStringList placeholders;
        QVariantList values;
        for (const auto &c : mapping.columns()) {
            if (c.autoIncrement)
                continue;
            names << quoted(db, c.name);
            placeholders << QStringLiteral("?");
            values << c.get(entity);
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoted(db, mapping.tableName()), names.join(QStringLiteral(", ")),
                                     placeholders.join(QStringLiteral(", ")));
        QSqlQuery query(db);
        const QSqlError error = exec(query, sql, values);
        if (error.isValid())
            return error;
        const auto &key = mapping.primaryKey();
        if (key.autoIncrement)
            key.set(entity, query.lastInsertId());
        return QSqlError();
    }

    // Writes every column but the key, and but the columns named `kept`,
    // into the row chosen by the key; the kept ones stay as the file holds
    // them (a text read back is no copy of its bytes where they are no UTF-8).
    template <class T>
    static QSqlError update(const T &entity, QSqlDatabase db, const QStringList &kept = {})
    {
        QSqlQuery query(db);
        return exec(query, updateSql<T>(db, kept), updateValues(entity, kept));
    }

    // Writes each entity as update does, the statement prepared once; stops
    // at the first error (the caller's transaction decides what stays).
    template <class T>
    static QSqlError updateAll(const QList<T> &entities, QSqlDatabase db)
    {
        QSqlQuery query(db);
        const QString sql = updateSql<T>(db);
        bool prepared = false;
        for (const T &entity : entities) {
            const QSqlError error = execPrepared(query, sql, updateValues(entity), &prepared);
            if (error.isValid())
                return error;
        }
        return QSqlError();
    }

    template <class T>
    static QSqlError deleteById(const T &entity, QSqlDatabase db)
    {
        const SqlEntityMapping<T> &mapping = T::mapping();
        const auto &key = mapping.primaryKey();
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                .arg(quoted(db, mapping.tableName()), quoted(db, key.name));
        QSqlQuery query(db);
        return exec(query, sql, {key.get(entity)});
    }

    // Runs a select and appends one entity per row, in the order the rows
    // come, matching result columns to members by name (NULL and missing
    // columns read as the column's null value).
    template <class T>
    static QSqlError executeQuery(const QString &sql, const QVariantList &values, QList<T> &result,
                                  QSqlDatabase db)
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QSqlError error = exec(query, sql, values);
        if (error.isValid())
            return error;
        const SqlEntityMapping<T> &mapping = T::mapping();
        while (query.next()) {
            T entity;
            mapping.read(entity, query.record());
            result.append(entity);
        }
        if (query.lastError().isValid())
            return query.lastError();
        return QSqlError();
    }

    // A statement without result rows and without values.
    static QSqlError callQuery(const QString &sql, QSqlDatabase db);

private:
    template <class T>
    static QString updateSql(const QSqlDatabase &db, const QStringList &kept = {})
    {
        const SqlEntityMapping<T> &mapping = T::mapping();
        QStringList assignments;
        for (const auto &c : mapping.columns()) {
            if (!c.primaryKey && !kept.contains(c.name))
                assignments << quoted(db, c.name) + QStringLiteral(" = ?");
        }
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
            .arg(quoted(db, mapping.tableName()), assignments.join(QStringLiteral(", ")),
                 quoted(db, mapping.primaryKey().name));
    }

    // The values of updateSql's placeholders: every column but the key and
    // the kept ones, then the key.
    template <class T>
    static QVariantList updateValues(const T &entity, const QStringList &kept = {})
    {
        const SqlEntityMapping<T> &mapping = T::mapping();
        QVariantList values;
        for (const auto &c : mapping.columns()) {
            if (!c.primaryKey && !kept.contains(c.name))
                values << c.get(entity);
        }
        values << mapping.primaryKey().get(entity);
        return values;
    }

    static QString quoted(const QSqlDatabase &db, const QString &identifier);
    static QSqlError exec(QSqlQuery &query, const QString &sql, const QVariantList &values);
    // As exec, the statement prepared only when *prepared is false (then set).
    static QSqlError execPrepared(QSqlQuery &query, const QString &sql, const QVariantList &values, bool *prepared);
};
