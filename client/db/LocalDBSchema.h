#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <mutex>

// The eight tables of the local database as the entities' registrations give
// them, and whether each is current in the file: there, with every column
// this client writes. A table that is missing is created; one written by an
// older version gains the columns it lacks ("ALTER TABLE … ADD COLUMN …
// DEFAULT NULL", its rows kept, the new columns reading as 0 or empty).
//
// An update another program's lock refuses (a write transaction it holds, a
// damaged file) leaves the tables not current, and no row is written into a
// table before it is: a write would fail on a column the file lacks, or
// store a row an older schema cannot hold. The writes ask current() first,
// which tries the update again when the table is not known to be current.
// All that is needed is done in one transaction, so a held file costs one
// busy wait, not one per statement.
//
// The state is of the file the connection settings name: another file (a
// test's, a data folder set again) starts unknown.
//
// Threads: any but the GUI thread (an update may wait the busy time); one
// update at a time, and current() of a table known current never waits.
class LocalDBSchema
{
public:
    // Brings every table current on db; true when each is. Logs the first
    // failure of a run of them, and the update that ends it.
    bool update(QSqlDatabase db);
    // What is known of the tables is forgotten: a start looks at the file
    // again, which another program may have changed since.
    void forget();
    // Whether the table is current, after an update when it is not known
    // to be; false with the words of why in *why and the update's error in
    // *error (when given). A table that is none of the eight is current.
    bool current(const QString &table, QSqlDatabase db, QString *why, QSqlError *error = nullptr);
    bool allCurrent();

private:
    struct Work;
    // Inspects the tables not current and runs what they need; false with
    // the error in *error.
    bool bringCurrent(QSqlDatabase db, QStringList *made, QSqlError *error);
    // Forgets what was known of another file.
    void followFile();

    // Guards the state below; never held while a statement runs.
    std::mutex m_stateMutex;
    QString m_file;
    QSet<QString> m_current;
    QString m_why;
    QSqlError m_error;
    bool m_failing = false;
    // One update at a time.
    std::mutex m_updateMutex;
};
