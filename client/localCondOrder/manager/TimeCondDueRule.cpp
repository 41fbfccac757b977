/*
 * Turns an order's creation text and trigger time into the moment it fell due, then measures how
 * late that is noticed. fellDueAt parses the text, chooses a due moment with or without the
 * weekend shift and drops one still ahead of now. pastWindow takes that result, so an invalid
 * QDateTime carries "not due" through the chain.
 */
#include "localCondOrder/manager/TimeCondDueRule.h"

namespace {
// The last night session ends at 02:30 on Saturday morning.
const QTime weekendBreakStart(3, 0);
} // namespace

QDateTime TimeCondDueRule::parseCreationTime(const QString &text)
{
    return QDateTime::fromString(text.trimmed(), QStringLiteral("yyyyMMdd hh:mm:ss"));
}

bool TimeCondDueRule::inWeekendBreak(const QDateTime &moment)
{
    const int day = moment.date().dayOfWeek();
    return day == Qt::Sunday || (day == Qt::Saturday && moment.time() >= weekendBreakStart);
}

QDateTime TimeCondDueRule::firstOccurrence(const QDateTime &createdAt, const QTime &trigger)
{
    if (!createdAt.isValid() || !trigger.isValid())
        return QDateTime();
    QDateTime due(createdAt.date(), trigger);
    // Equality moves on too: an order made at 09:30:00 for 09:30 waits for the next day.
    if (due <= createdAt)
        due = due.addDays(1);
    return due;
}

QDateTime TimeCondDueRule::dueAt(const QDateTime &createdAt, const QTime &trigger)
{
    QDateTime due = firstOccurrence(createdAt, trigger);
    // Made Friday 21:00 for 09:30, it steps over Saturday and Sunday to Monday; for 02:30,
    // Saturday 02:30 stands, being before 03:00.
    while (due.isValid() && inWeekendBreak(due))
        due = due.addDays(1);
    return due;
}

QDateTime TimeCondDueRule::fellDueAt(const QString &creationTime, const QTime &trigger, const QDateTime &now,
                                     bool productTrading)
{
    // Qt reads a date with an invalid time as its midnight.
    if (!trigger.isValid())
        return QDateTime();
    const QDateTime createdAt = parseCreationTime(creationTime);
    QDateTime due;
    if (!createdAt.isValid())
        due = QDateTime(now.date(), trigger);
    // A market trading in the weekend break has no break to wait for.
    else if (productTrading && inWeekendBreak(now))
        due = firstOccurrence(createdAt, trigger);
    else
        due = dueAt(createdAt, trigger);
    return due.isValid() && due <= now ? due : QDateTime();
}

bool TimeCondDueRule::pastWindow(const QDateTime &fellDue, const QDateTime &startedAt, const QDateTime &now,
                                 qint64 windowMs)
{
    if (!fellDue.isValid())
        return false;
    // A start before the due moment, or none, leaves the window counted from fellDue.
    const QDateTime from = startedAt.isValid() && startedAt > fellDue ? startedAt : fellDue;
    return from.msecsTo(now) > windowMs;
}
