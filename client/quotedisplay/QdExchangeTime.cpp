/*
 * Converts between exchange wall-clock times, epoch milliseconds and calendar days at one fixed
 * UTC offset, so no result depends on the machine's zone.
 */
#include "quotedisplay/QdExchangeTime.h"

namespace QuoteDisplay {

QDateTime QdExchangeTime::dateTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetFromUtcSeconds);
}

QDateTime QdExchangeTime::fromMsecs(int64_t msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, offsetFromUtcSeconds);
}

int64_t QdExchangeTime::toMsecs(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : nullMsecs;
}

int QdExchangeTime::calendarDay(const QDateTime &time)
{
    if (!time.isValid())
        return 0;
    const QDate date = time.toOffsetFromUtc(offsetFromUtcSeconds).date();
    return date.year() * 10000 + date.month() * 100 + date.day();
}

int64_t QdExchangeTime::dayNumber(const QDateTime &time)
{
    if (!time.isValid())
        return 0;
    const int64_t local = toMsecs(time) + int64_t(offsetFromUtcSeconds) * 1000;
    constexpr int64_t day = 86400000;
    // Floors rather than truncates, so times before local day 0 count downwards: local -1 gives
    // -86400000 / 86400000 = -1, where a plain division would give 0.
    return local >= 0 ? local / day : (local - day + 1) / day;
}

} // namespace QuoteDisplay
