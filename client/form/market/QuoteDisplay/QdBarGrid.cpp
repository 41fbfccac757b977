/*
 * Finds the bar that holds a moment by counting in trading time, where breaks between sessions
 * take no length. barAt settles the trading day first, cuts that day into equal lengths and hands
 * week bars to weekAt. The time scale passed in supplies the sessions; no state is kept here.
 */
#include "form/market/QuoteDisplay/QdBarGrid.h"

#include "quotedisplay/QdTimeScale.h"

#include <algorithm>

using QuoteDisplay::QdTimeScale;
using QuoteDisplay::QdTimeSegment;

namespace {

constexpr int kWeekPeriod = 10080;

QDate dateOf(int tradingDay)
{
    return QDate(tradingDay / 10000, tradingDay / 100 % 100, tradingDay % 100);
}

} // namespace

QDate QdBarGrid::weekOf(int tradingDay)
{
    const QDate date = dateOf(tradingDay);
    // Wednesday is day 3, so 1 - 3 goes back two days to Monday; Sunday is 7 and goes back six. A
    // trading day of 0 gives a null date.
    return date.isValid() ? date.addDays(1 - date.dayOfWeek()) : QDate();
}

QdBarGrid::Span QdBarGrid::weekAt(QdTimeScale &timeScale, int tradingDay)
{
    Span span;
    span.tradingDay = tradingDay;
    const QDate monday = weekOf(tradingDay);
    for (int offset = 0; offset < 7; ++offset) {
        const QdTimeSegment day = timeScale.getSegment(monday.addDays(offset));
        if (!day.beginTime.isValid())
            continue;
        // The first known day sets the start and each later one moves the end; days without a
        // session are skipped.
        if (!span.start.isValid())
            span.start = day.beginTime;
        span.end = day.endTime;
    }
    return span;
}

QDateTime QdBarGrid::sessionTime(QdTimeScale &timeScale, const QDateTime &time)
{
    if (!time.isValid() || timeScale.getSegmentCount() == 0)
        return time;
    return timeScale.fromTradingMsecs(timeScale.toTradingMsecs(time));
}

QdBarGrid::Span QdBarGrid::barAt(QdTimeScale &timeScale, const QDateTime &time, int period)
{
    Span span;
    if (period <= 0 || !time.isValid() || !timeScale.contains(time))
        return span;
    // A time exactly at a session's end (the closing tick) belongs to the
    // bar that ends there, not to the next session's first bar.
    const bool atSessionEnd = !timeScale.contains(time.addMSecs(1));
    const QDateTime inside = atSessionEnd ? time.addMSecs(-1) : time;
    span.tradingDay = timeScale.getTradingDay(inside);
    const QdTimeSegment day = timeScale.getSegment(dateOf(span.tradingDay));
    if (!day.beginTime.isValid())
        return span;
    if (period == kWeekPeriod)
        return weekAt(timeScale, span.tradingDay);
    const int64_t dayStart = timeScale.toTradingMsecs(day.beginTime);
    const int64_t dayEnd = timeScale.toTradingMsecs(day.endTime);
    const int64_t length = int64_t(period) * 60000;
    const int64_t at = timeScale.toTradingMsecs(inside);
    // With a day opening at 9:00 and a period of 5, 9:07 lies 7 minutes in; 7 / 5 = 1, so the bar
    // starts at 9:05.
    const int64_t start = dayStart + (std::max<int64_t>(at - dayStart, 0) / length) * length;
    // The cut at the day's end shortens the last bar, and makes a period longer than the day cover
    // the whole day.
    const int64_t end = std::min(start + length, dayEnd);
    if (end <= start)
        return span;
    span.start = timeScale.fromTradingMsecs(start);
    // The end as the session that holds the bar's last moment sees it (10:15,
    // not the 10:30 that follows the break).
    span.end = timeScale.fromTradingMsecs(end - 1).addMSecs(1);
    return span;
}
