#pragma once

#include <QString>

class QSqlError;

// What held a statement the local database refused, in the one form the
// trader reads it wherever it shows: the start's splash while it waits, and
// every refusal of a change made in a window or by an engine. A busy or
// locked file is another program holding it (an SQLite browser with unsaved
// changes, the sqlite3 program in a transaction); anything else is the
// database's own error, named by SQLite's words.
//
// The calling thread's last refused statement is kept per thread (the store
// thread, an engine's own), so whoever ran it can tell the trader why
// without every database call handing the reason back.
//
// Plain functions; any thread.
class StoreRefusal
{
public:
    // "本地数据库正被其他程序占用": the words of a held database.
    static QString held();
    // What the trader reads of a refused statement: a held database and
    // what to do about it, or the database's own error.
    static QString of(const QSqlError &error);
    // Another program holds the file (SQLite's busy or locked).
    static bool isHeld(const QSqlError &error);
    // What a window shows of a change not stored: its own text (a failure
    // text such as "添加账号失败880009") followed by why, when known.
    static QString shown(const QString &ownText, const QString &why);

    // Kept as the calling thread's last refusal (of()).
    static void noteRefused(const QSqlError &error);
    // The calling thread's last refusal since forget(); empty when none.
    static QString lastRefused();
    static void forget();
};
