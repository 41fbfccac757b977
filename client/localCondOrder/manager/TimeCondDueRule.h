#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

// When a time-conditional order falls due. An order is due at the first
// occurrence of its trigger time after it was made, not at the next clock
// reading whose time of day is later: an order made at 21:00 for 09:30 waits
// for the next morning.
//
// The weekend break (Saturday from 03:00, after the last night session has
// closed, to Monday 00:00) holds only while the order's product is not
// trading: a real market's occurrences there move on to the same time of day
// on Monday, so an order made on Friday for 09:30 waits for Monday 09:30 and
// not for Monday's open; a market that trades at the weekend (the demo's)
// fires the order at its time. Whether the weekend trades is read during the
// weekend itself: on Monday an occurrence of the weekend that passed unseen
// still waits for Monday's trigger time.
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
    // The due moment of an order made at createdAt with that trigger time,
    // the weekend break moving it on; invalid when either is.
    static QDateTime dueAt(const QDateTime &createdAt, const QTime &trigger);
    // The moment the order fell due, read at now, its product trading at
    // now or not (its trade status; an unknown product counts as not
    // trading); invalid when it is not due at now or its trigger time is
    // invalid.
    static QDateTime fellDueAt(const QString &creationTime, const QTime &trigger, const QDateTime &now,
                               bool productTrading);
    // Whether an order that fell due at fellDue is found at now more than
    // windowMs after it, or after startedAt (the trader started it) when
    // that is later; the window's end itself still counts. An order not due
    // (fellDue invalid) is never past it.
    static bool pastWindow(const QDateTime &fellDue, const QDateTime &startedAt, const QDateTime &now,
                           qint64 windowMs);

private:
    static bool inWeekendBreak(const QDateTime &moment);
    // The first occurrence of the trigger time after createdAt.
    static QDateTime firstOccurrence(const QDateTime &createdAt, const QTime &trigger);
};
