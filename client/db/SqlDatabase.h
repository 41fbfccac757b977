#pragma once

#include <QSqlDatabase>
#include <QString>

#include <mutex>

class QSqlError;

// Process-wide connection settings of the local database and the connection
// of each thread.
//
// The settings are written once at start-up (LocalDBManager::init) and read
// by every thread. Each thread gets its own QSqlDatabase connection, opened on
// that thread at its first use and removed when the thread ends; a connection
// opened under older settings is replaced at its thread's next use. Every
// connection waits on a locked file instead of failing at once, because the
// GUI thread and the engine threads write the same file. The settings are
// guarded by a standard mutex, which a race detector follows.
class SqlDatabase
{
public:
    static SqlDatabase &instance();

    void setDriverName(const QString &driverName);
    void setDatabaseName(const QString &databaseName);
    void setHostName(const QString &hostName);
    void setUserName(const QString &userName);
    void setPassword(const QString &password);
    void setFormatSqlQueryBeforeLogging(bool format);
    void setDisplayTimerDetails(bool display);

    QString databaseName() const;

    // The calling thread's connection, opened when needed. A connection that
    // cannot be opened is returned closed; the statements run on it fail.
    static QSqlDatabase getDatabase();

    // Writes one statement to the SQL trace (the logger's verbose level 1):
    // its text, its duration and its error. Bound values are never traced, so
    // passwords and authentication codes cannot reach the log.
    void traceQuery(const QString &sql, qint64 elapsedMs, const QSqlError &error) const;

    // How long a statement waits for another connection's lock before it
    // fails. Tests shorten it (setBusyTimeoutMs) so that a held database
    // costs them less than a trader's wait.
    static constexpr int busyTimeoutMs = 5000;
    void setBusyTimeoutMs(int ms);

private:
    struct Settings
    {
        QString driverName;
        QString databaseName;
        QString hostName;
        QString userName;
        QString password;
        bool formatSqlQueryBeforeLogging = false;
        bool displayTimerDetails = false;
        int busyTimeoutMs = SqlDatabase::busyTimeoutMs;
        // Raised on every change so that threads reopen their connection.
        int generation = 0;
    };

    SqlDatabase() = default;
    Settings settings() const;
    template <class Value>
    void change(Value Settings::*field, const Value &value);

    mutable std::mutex m_mutex;
    Settings m_settings;
};
