#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

// When a time-conditional order falls due. An order is due at the first
// occurrence of its trigger time after it was made, not at the next clock
// reading whose time of day is later: an order made at 21:00 for 09:30 waits
// for the next morning. Occurrences in the weekend break (Saturday from 03:00,
// after the last night session has closed, to Monday 00:00) move on to the
// same time of day on Monday, so an order made on Friday for 09:30 waits for
// Monday 09:30 and not for Monday's open.
//
// An order without a readable creation time keeps the older reading: due
// whenever the time of day has reached its trigger time.
//
// Pure functions; any thread.
class TimeCondDueRule
{
public:
    // "yyyyMMdd hh:mm:ss", the format of LocalTimeCondOrderModel::creationTime.
    static QDateTime parseCreationTime(const QString &text);
    // The due moment of an order made at createdAt with that trigger time;
    // invalid when either is.
    static QDateTime dueAt(const QDateTime &createdAt, const QTime &trigger);
    static bool isDue(const QString &creationTime, const QTime &trigger, const QDateTime &now);

private:
    static bool inWeekendBreak(const QDateTime &moment);
};
