/*
 * Hands each thread its own connection and keeps it in step with settings that all threads share
 * under one mutex. Setters that affect a connection go through change(), which raises the
 * generation number. getDatabase() compares that number with the one its ThreadConnection
 * remembers and, where they differ, removes the connection and registers it anew before opening
 * it. traceQuery() works from a copy of the same settings.
 */
#include "db/SqlDatabase.h"

#include <easylogging++.h>

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QThreadStorage>

namespace {

// The connection of one thread. QThreadStorage deletes it on the thread that
// owned it when that thread ends (for the main thread, when the application
// object goes), which is where Qt requires a connection to be removed.
class ThreadConnection
{
public:
    explicit ThreadConnection(QString name)
        : m_name(std::move(name))
    {
    }

    ~ThreadConnection() { remove(); }

    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;

    const QString &name() const { return m_name; }
    // The settings generation this connection was set up under. Settings count from 0, so -1
    // matches none and the first getDatabase() always registers the connection.
    int generation = -1;

    void remove()
    {
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            // The handle lives in its own block because Qt wants no QSqlDatabase object of a
            // connection left when removeDatabase runs. Passing false keeps a closed connection
            // from being opened only to be closed.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    QString m_name;
};

QThreadStorage<ThreadConnection *> &threadConnections()
{
    static QThreadStorage<ThreadConnection *> storage;
    return storage;
}

QString nextConnectionName()
{
    // Qt registers connections by name for the whole process, so two threads must not share one.
    // fetchAndAdd returns the old value: the first name ends in 1.
    static QAtomicInt counter;
    return QStringLiteral("vk_local_db_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

QString formatSql(const QString &sql)
{
    // The lookahead keeps the keyword and replaces only the space before it: "DELETE FROM t WHERE
    // id = ?" becomes three lines, the second and third indented by two spaces.
    static const QRegularExpression clause(
        QStringLiteral("\\s+(?=(FROM|WHERE|VALUES|SET|ORDER BY|GROUP BY)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = sql.simplified();
    text.replace(clause, QStringLiteral("\n  "));
    return text;
}

} // namespace

SqlDatabase &SqlDatabase::instance()
{
    static SqlDatabase database;
    return database;
}

template <class Value>
void SqlDatabase::change(Value Settings::*field, const Value &value)
{
    // Comparing first means that setting an equal value again costs no thread its connection.
    std::lock_guard<std::mutex> locker(m_mutex);
    if (m_settings.*field == value)
        return;
    m_settings.*field = value;
    ++m_settings.generation;
}

void SqlDatabase::setDriverName(const QString &driverName)
{
    change(&Settings::driverName, driverName);
}

void SqlDatabase::setDatabaseName(const QString &databaseName)
{
    change(&Settings::databaseName, databaseName);
}

void SqlDatabase::setHostName(const QString &hostName)
{
    change(&Settings::hostName, hostName);
}

void SqlDatabase::setUserName(const QString &userName)
{
    change(&Settings::userName, userName);
}

void SqlDatabase::setPassword(const QString &password)
{
    change(&Settings::password, password);
}

void SqlDatabase::setBusyTimeoutMs(int ms)
{
    change(&Settings::busyTimeoutMs, ms);
}

void SqlDatabase::setFormatSqlQueryBeforeLogging(bool format)
{
    // Leaves the generation alone, as this switch changes only the trace and open connections can
    // stay.
    std::lock_guard<std::mutex> locker(m_mutex);
    m_settings.formatSqlQueryBeforeLogging = format;
}

void SqlDatabase::setDisplayTimerDetails(bool display)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_settings.displayTimerDetails = display;
}

QString SqlDatabase::databaseName() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_settings.databaseName;
}

SqlDatabase::Settings SqlDatabase::settings() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_settings;
}

QSqlDatabase SqlDatabase::getDatabase()
{
    QThreadStorage<ThreadConnection *> &connections = threadConnections();
    if (!connections.hasLocalData())
        connections.setLocalData(new ThreadConnection(nextConnectionName()));
    ThreadConnection *connection = connections.localData();

    // One copy taken under the lock, so the generation stored below belongs to the very values
    // used, even if another thread changes a setting meanwhile.
    const Settings current = instance().settings();
    if (connection->generation != current.generation) {
        connection->remove();
        connection->generation = current.generation;
        // With no driver name nothing is registered, and the lookup below returns an invalid
        // database.
        if (!current.driverName.isEmpty()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(current.driverName, connection->name());
            db.setDatabaseName(current.databaseName);
            db.setHostName(current.hostName);
            db.setUserName(current.userName);
            // SQLite ignores it; kept for drivers that authenticate.
            db.setPassword(current.password);
            if (current.driverName == QLatin1String("QSQLITE"))
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(current.busyTimeoutMs));
        }
    }

    // Opening is apart from registering, so a connection that failed to open is tried again at
    // each call, without waiting for a settings change.
    QSqlDatabase db = QSqlDatabase::database(connection->name(), false);
    if (db.isValid() && !db.isOpen())
        db.open();
    return db;
}

void SqlDatabase::traceQuery(const QString &sql, qint64 elapsedMs, const QSqlError &error) const
{
    if (!VLOG_IS_ON(1))
        return;
    const Settings current = settings();
    const QString text = current.formatSqlQueryBeforeLogging ? formatSql(sql) : sql;
    // The SQL is filled in last, since a "%1" inside it would be taken for a placeholder by a
    // later arg().
    QString line = current.displayTimerDetails
                       ? QStringLiteral("sql query (%1 ms) : %2").arg(elapsedMs).arg(text)
                       : QStringLiteral("sql query : %1").arg(text);
    if (error.isValid())
        line += QStringLiteral(" : error : %1").arg(error.text());
    VLOG(1) << line;
}
