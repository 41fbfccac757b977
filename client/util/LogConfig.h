#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>

// Configures the file log once per process: the logger "default" writes
// "%datetime %level[%fbase:%line] %msg" lines into <folder>/<start date>.log,
// and nowhere else, rolling over at 10,000,000 bytes. The folder defaults to
// "logs" in the application directory; tests pass their own. The start date
// is taken once, so a client that runs past midnight keeps writing into the
// same file. Qt's messages follow into the file from then on (QtMessageLog).
// While anything but a regular file stands at that name (DataFolderFile: a
// link, a FIFO), the log goes into the first free "<start date>_<n>.log"
// beside it and says why; nothing is written through it. When none of the
// names up to "_1000" is free, the run writes no log file at all
// (takeFileLogRefusal says why, for the log view).
void configureLogging(const QString &folder = QString());

// Why this run writes no log file, once: empty after the first call, and
// when it writes one. Any thread.
QString takeFileLogRefusal();

// The logging library's pre-roll-out callback: keeps the full file (path in
// UTF-8) under a time-stamped backup name. The size is not needed. It runs
// under the library's lock with the file closed, so it must not log.
void logRollOutHandler(const char *path, std::size_t size);

// Renames the file at path to "<base>_<yyyyMMddhhmmss>_backup.log" for the
// given time, base being the path without its file name's extension. When that
// name is taken (two roll-overs in one second) a counter goes before
// "_backup.log" instead of losing the file. Returns the backup's path, or an
// empty text when the file could not be renamed.
QString rollLogFileOver(const QString &path, const QDateTime &when);
