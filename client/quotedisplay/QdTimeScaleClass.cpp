/*
 * Converts between wall-clock and trading time over a sorted vector of sessions. insertSegment
 * adds or merges a session, and recomputeCumulative must follow before any conversion, because
 * both directions add an offset to the cumulative starts. Lookups by wall-clock time go through
 * findTime, the reverse through wallMsecsAt; each remembers its own last session as a hint and
 * checks it before use. With sessions 9:00-10:00 and 13:00-14:00, 13:30 becomes 5400000 and 11:00,
 * in the break, becomes 3600000.
 */
#include "quotedisplay/QdTimeScaleClass.h"

#include "quotedisplay/QdExchangeTime.h"

#include <algorithm>
#include <stdexcept>

namespace QuoteDisplay {

namespace {

int64_t msecs(const QDateTime &time)
{
    return QdExchangeTime::toMsecs(time);
}

// Rounds down for negative values too, so times before the epoch count the same way: -1500 gives
// -(2499 / 1000) = -2, where plain division would give -1.
int64_t wholeSeconds(int64_t msecs)
{
    return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
}

} // namespace

// Spends the seconds session by session within the trading day of the given time, starting at the
// time itself. With sessions 9:00-10:00 and 10:30-11:30 of one day, 9:50 plus 1200 seconds uses
// 600 up to 10:00 and the other 600 from 10:30, giving 10:40. A time outside the sessions gives a
// null QDateTime.
QDateTime QdTimeScaleClass::addTradingSecs(const QDateTime &time, int seconds)
{
    if (segments.empty() || !time.isValid())
        return QDateTime();
    const int64_t t = msecs(time);
    const Place place = findTime(t);
    if (!place.inside)
        return QDateTime();
    const int tradingDay = segments[static_cast<size_t>(place.index)].tradingDay;

    bool entered = false;
    int64_t remaining = seconds;
    int64_t result = t;
    // Not null after the loop: the session that holds the time has this trading day itself.
    const Entry *lastOfDay = nullptr;
    for (const Entry &s : segments) {
        if (s.tradingDay != tradingDay)
            continue;
        lastOfDay = &s;
        int64_t cur = s.beginMsecs;
        if (!entered) {
            if (t < s.beginMsecs || t > s.endMsecs)
                continue;
            entered = true;
            cur = t;
        }
        result = cur + remaining * 1000;
        if (s.beginMsecs <= result && result <= s.endMsecs)
            return QdExchangeTime::fromMsecs(result);
        remaining -= wholeSeconds(s.endMsecs) - wholeSeconds(cur);
    }
    // A result never runs past the end of the trading day.
    if (remaining > 0)
        return lastOfDay->endTime;
    return QdExchangeTime::fromMsecs(result);
}

void QdTimeScaleClass::addSegment(const QdTimeSegment &segment)
{
    // Throws before it touches the vector, so a refused session leaves the cumulative values valid
    // even though they are not recomputed.
    insertSegment(segment);
    recomputeCumulative();
}

void QdTimeScaleClass::addSegments(const std::vector<QdTimeSegment> &newSegments)
{
    try {
        for (const QdTimeSegment &segment : newSegments)
            insertSegment(segment);
    } catch (...) {
        // The sessions added before the bad one stay; their trading
        // milliseconds must still be right.
        recomputeCumulative();
        throw;
    }
    recomputeCumulative();
}

void QdTimeScaleClass::insertSegment(const QdTimeSegment &segment)
{
    Entry entry;
    static_cast<QdTimeSegment &>(entry) = segment;
    entry.beginMsecs = msecs(segment.beginTime);
    entry.endMsecs = msecs(segment.endTime);
    if (!segment.beginTime.isValid() || !segment.endTime.isValid() || entry.endMsecs <= entry.beginMsecs)
        throw std::invalid_argument("截止日期必须大于起始日期");

    // Scans from the latest session backwards, so sessions added in time order are appended after
    // one comparison. The new one goes behind the first session that ends before it, is merged
    // into one it meets, or, when all are later, goes to the front.
    for (size_t p = segments.size(); p-- > 0;) {
        Entry &existing = segments[p];
        // Strict, so a session ending exactly where the new one begins is merged instead:
        // 9:00-10:00 and 10:00-11:00 become 9:00-11:00.
        if (existing.endMsecs < entry.beginMsecs) {
            segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(p + 1), entry);
            return;
        }
        if (entry.endMsecs < existing.beginMsecs)
            continue;
        // Overlapping or touching: one session, keeping the existing one's
        // trading day.
        if (entry.beginMsecs < existing.beginMsecs) {
            existing.beginMsecs = entry.beginMsecs;
            existing.beginTime = entry.beginTime;
        }
        if (entry.endMsecs > existing.endMsecs) {
            existing.endMsecs = entry.endMsecs;
            existing.endTime = entry.endTime;
        }
        mergeNeighbours(p);
        return;
    }
    segments.insert(segments.begin(), entry);
}

// A widened session may now reach its neighbours; sessions must never overlap
// or touch, or trading milliseconds would be counted twice.
void QdTimeScaleClass::mergeNeighbours(size_t index)
{
    while (index > 0 && segments[index - 1].endMsecs >= segments[index].beginMsecs) {
        Entry &previous = segments[index - 1];
        Entry &current = segments[index];
        // Only the begin needs comparing: the previous session ended before this one was widened,
        // so its end cannot be the later one.
        if (previous.beginMsecs < current.beginMsecs) {
            current.beginMsecs = previous.beginMsecs;
            current.beginTime = previous.beginTime;
        }
        // The erase shifts the current session down by one, so index follows it, and the
        // references are taken anew on each pass.
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index - 1));
        --index;
    }
    while (index + 1 < segments.size() && segments[index + 1].beginMsecs <= segments[index].endMsecs) {
        Entry &current = segments[index];
        const Entry &next = segments[index + 1];
        if (next.endMsecs > current.endMsecs) {
            current.endMsecs = next.endMsecs;
            current.endTime = next.endTime;
        }
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(index + 1));
    }
}

// Covers all sessions, because an insert or merge in the middle shifts the trading time of those
// after it. Sessions of one and two hours get 0 to 3600000 and 3600000 to 10800000.
void QdTimeScaleClass::recomputeCumulative()
{
    int64_t cumulative = 0;
    for (Entry &entry : segments) {
        entry.cumulativeStartMsecs = cumulative;
        cumulative += entry.endMsecs - entry.beginMsecs;
        entry.cumulativeEndMsecs = cumulative;
    }
}

QTime QdTimeScaleClass::getDayStartTime() const
{
    return dayStartTime;
}

void QdTimeScaleClass::setDayStartTime(const QTime &time)
{
    dayStartTime = time;
}

void QdTimeScaleClass::clear()
{
    // The remembered indexes may now be too large; findTime and wallMsecsAt reset them when they
    // are out of range. The day start time is kept.
    segments.clear();
}

// Compares begins only; whether the time also lies before that session's end is settled by
// placeIn.
int QdTimeScaleClass::lastBeginningAtOrBefore(int64_t time, int lower, int upper) const
{
    const int first = lower;
    while (lower < upper) {
        const int probe = lower + (upper - lower) / 2;
        if (time < segments[static_cast<size_t>(probe)].beginMsecs)
            upper = probe;
        else
            lower = probe + 1;
    }
    return std::max(lower - 1, first - 1);
}

QdTimeScaleClass::Place QdTimeScaleClass::placeIn(int64_t time, int index) const
{
    if (index < 0)
        return {-1, false};
    return {index, time <= segments[static_cast<size_t>(index)].endMsecs};
}

// Paint passes look times up in increasing order, so the session of the last
// lookup and the one after it answer almost every call; only a jump bisects.
QdTimeScaleClass::Place QdTimeScaleClass::findTime(int64_t time)
{
    // The vector must not be empty, since an entry is read unconditionally below; the callers
    // check this first.
    const int count = static_cast<int>(segments.size());
    if (lastTimeIndex < 0 || lastTimeIndex >= count)
        lastTimeIndex = 0;
    const int c = lastTimeIndex;
    const Entry &current = segments[static_cast<size_t>(c)];
    int found;
    if (time < current.beginMsecs) {
        if (c == 0)
            return {-1, false};
        // The gap just before the remembered session is answered directly, without moving the
        // hint.
        if (time > segments[static_cast<size_t>(c - 1)].endMsecs)
            return {c - 1, false};
        found = lastBeginningAtOrBefore(time, 0, c);
    } else if (time > current.endMsecs) {
        if (c == count - 1 || time < segments[static_cast<size_t>(c + 1)].beginMsecs)
            return {c, false};
        found = lastBeginningAtOrBefore(time, c + 1, count);
    } else {
        return {c, true};
    }
    // found is -1 for a time before the first session, while the hint must stay a usable index.
    lastTimeIndex = std::max(found, 0);
    return placeIn(time, found);
}

bool QdTimeScaleClass::contains(const QDateTime &time)
{
    if (segments.empty() || !time.isValid())
        return false;
    return findTime(msecs(time)).inside;
}

// A gap collapses to the end of the session before it, which is also the start of the next, and a
// time before the first session gives 0. Trading time therefore never runs backwards as the time
// advances.
int64_t QdTimeScaleClass::toMsecsOfPlace(int64_t time, const Place &place) const
{
    if (place.index < 0)
        return 0;
    const Entry &entry = segments[static_cast<size_t>(place.index)];
    if (place.inside)
        return entry.cumulativeStartMsecs + (time - entry.beginMsecs);
    return entry.cumulativeEndMsecs;
}

int64_t QdTimeScaleClass::toTradingMsecs(const QDateTime &time)
{
    if (segments.empty() || !time.isValid())
        return 0;
    const int64_t t = msecs(time);
    return toMsecsOfPlace(t, findTime(t));
}

int64_t QdTimeScaleClass::totalMsecs() const
{
    return segments.empty() ? 0 : segments.back().cumulativeEndMsecs;
}

// A value on the boundary between two sessions is the begin of the later one.
int64_t QdTimeScaleClass::wallMsecsAt(int64_t tradingMsecs)
{
    // Needs at least one session, which both callers check. Values outside the trading time are
    // clamped to the first begin or the last end.
    const int count = static_cast<int>(segments.size());
    if (tradingMsecs < 0)
        return segments.front().beginMsecs;
    if (tradingMsecs >= totalMsecs())
        return segments.back().endMsecs;
    if (lastMsecsIndex < 0 || lastMsecsIndex >= count)
        lastMsecsIndex = 0;
    auto holds = [&](int index) {
        const Entry &entry = segments[static_cast<size_t>(index)];
        // Half-open, so a shared boundary belongs to the later session alone: with 9:00-10:00 and
        // 13:00-14:00, 3600000 gives 13:00, and 10:00 converted there and back comes out as 13:00.
        // The very last end has no later session and is handled by the clamp above.
        return entry.cumulativeStartMsecs <= tradingMsecs && tradingMsecs < entry.cumulativeEndMsecs;
    };
    int index = lastMsecsIndex;
    if (!holds(index)) {
        if (index + 1 < count && holds(index + 1)) {
            ++index;
        } else {
            int lower = 0;
            int upper = count;
            // Narrows to the last session whose cumulative start is not above the value; as the
            // starts begin at 0 and the value is not negative, there is one.
            while (upper - lower > 1) {
                const int probe = (lower + upper) / 2;
                if (tradingMsecs < segments[static_cast<size_t>(probe)].cumulativeStartMsecs)
                    upper = probe;
                else
                    lower = probe;
            }
            index = lower;
        }
        lastMsecsIndex = index;
    }
    const Entry &entry = segments[static_cast<size_t>(index)];
    return entry.beginMsecs + (tradingMsecs - entry.cumulativeStartMsecs);
}

QDateTime QdTimeScaleClass::fromTradingMsecs(int64_t tradingMsecs)
{
    if (segments.empty())
        return QDateTime();
    return QdExchangeTime::fromMsecs(wallMsecsAt(tradingMsecs));
}

QDateTime QdTimeScaleClass::fromTradingMsecsStrict(int64_t tradingMsecs)
{
    // Unlike fromTradingMsecs, a value out of range gives a null QDateTime instead of being
    // clamped. The total itself is still accepted and gives the end of the last session.
    if (segments.empty() || tradingMsecs < 0 || tradingMsecs > totalMsecs())
        return QDateTime();
    return QdExchangeTime::fromMsecs(wallMsecsAt(tradingMsecs));
}

QDateTime QdTimeScaleClass::getEndTime() const
{
    return segments.empty() ? QDateTime() : segments.back().endTime;
}

QDateTime QdTimeScaleClass::getStartTime() const
{
    return segments.empty() ? QDateTime() : segments.front().beginTime;
}

int QdTimeScaleClass::getTradingDay(const QDateTime &time)
{
    if (!segments.empty() && time.isValid()) {
        const int64_t t = msecs(time);
        // Inside this range a gap has a session after it, so index + 1 below stays within the
        // vector. Times before the first or after the last session take the calendar day instead.
        if (segments.front().beginMsecs <= t && t <= segments.back().endMsecs) {
            const Place place = findTime(t);
            // In a gap the time belongs to the session after it.
            const int index = place.inside ? place.index : place.index + 1;
            return segments[static_cast<size_t>(index)].tradingDay;
        }
    }
    return QdExchangeTime::calendarDay(time);
}

QdTimeSegment QdTimeScaleClass::getSegment(const QDate &tradingDay) const
{
    // Sessions store the day as one number, year first: day 5 of month 3 in year 2000 is 20000305.
    const int day = tradingDay.year() * 10000 + tradingDay.month() * 100 + tradingDay.day();
    QdTimeSegment span;
    int64_t begin = 0;
    int64_t end = 0;
    bool found = false;
    // Spans from the earliest begin to the latest end of that day's sessions, breaks included.
    // Without a match the default segment is returned.
    for (const Entry &entry : segments) {
        if (entry.tradingDay != day)
            continue;
        if (!found || entry.beginMsecs < begin) {
            begin = entry.beginMsecs;
            span.beginTime = entry.beginTime;
        }
        if (!found || entry.endMsecs > end) {
            end = entry.endMsecs;
            span.endTime = entry.endTime;
        }
        found = true;
    }
    if (found)
        span.tradingDay = day;
    return span;
}

bool QdTimeScaleClass::isSameTradingDay(const QDateTime &a, const QDateTime &b)
{
    // A time in a break thus counts with the session after it, even when the earlier session
    // belongs to another day.
    return getTradingDay(a) == getTradingDay(b);
}

int QdTimeScaleClass::getSegmentCount() const
{
    return static_cast<int>(segments.size());
}

} // namespace QuoteDisplay
