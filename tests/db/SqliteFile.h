#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

// A test's own connection to a database file, to build old files and to look
// at what the client wrote, independent of the client's connections.
class SqliteFile
{
public:
    explicit SqliteFile(const QString &path)
        : m_name(QStringLiteral("test_inspect_%1").arg(++counter()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }

    ~SqliteFile()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    // Runs a statement; returns the error text, empty on success.
    QString exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec() ? QString() : query.lastError().text();
    }

    // The rows of a select, each row's columns joined by "|".
    QStringList rows(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        QStringList result;
        if (!query.exec(sql))
            return {QStringLiteral("error: ") + query.lastError().text()};
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
            result << columns.join(QLatin1Char('|'));
        }
        return result;
    }

    // "name type pk" for each column, from PRAGMA table_info.
    QStringList columns(const QString &table)
    {
        QStringList result;
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (query.next()) {
            QString column = query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString();
            if (query.value(5).toInt() != 0)
                column += QStringLiteral(" pk");
            result << column;
        }
        return result;
    }

    QVariant value(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql) || !query.next())
            return QVariant();
        return query.value(0);
    }

private:
    static int &counter()
    {
        static int value = 0;
        return value;
    }

    QString m_name;
};
