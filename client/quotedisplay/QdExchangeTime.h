#pragma once

#include <QDateTime>

#include <cstdint>
#include <limits>

namespace QuoteDisplay {

// Wall-clock times of the chart library are those of the exchange (Beijing
// time, Asia/Shanghai), whatever zone the machine runs in: a session that
// starts at 21:00 starts at 21:00 Beijing time, and a calendar trading day is
// a Beijing date. Hosts build bar and session times with dateTime() so that
// they mean the same instant on every machine.
//
// Beijing time has been UTC+8 all year since 1991, so times carry that fixed
// offset: comparing and converting them then costs no zone-database lookup,
// which a time-scale lookup per pixel cannot afford.
class QdExchangeTime
{
public:
    static constexpr int offsetFromUtcSeconds = 8 * 3600;
    // Stands for a null QDateTime among epoch milliseconds; earlier than any
    // real time.
    static constexpr int64_t nullMsecs = std::numeric_limits<int64_t>::min();

    static QDateTime dateTime(const QDate &date, const QTime &time);
    static QDateTime fromMsecs(int64_t msecsSinceEpoch);
    static int64_t toMsecs(const QDateTime &time);
    // yyyymmdd of the exchange's calendar date of the time.
    static int calendarDay(const QDateTime &time);
    // The exchange's calendar date as a count of days, cheaper than
    // calendarDay where only equality matters; 0 for a null time.
    static int64_t dayNumber(const QDateTime &time);
};

} // namespace QuoteDisplay
