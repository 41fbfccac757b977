#pragma once

#include <QString>

// A database file as the sqlite3 program reads and writes it, beside the
// client's own connection. A statement waits for another connection's write
// to end (without a wait the program gives up at once, "database is
// locked", and a change the test makes is lost unseen); a statement the
// program refuses, or one that does not finish, fails the test with its
// words.
namespace SqliteTool {

// What the program printed: rows on lines, columns split by "|".
QString output(const QString &databasePath, const QString &sql);

} // namespace SqliteTool
