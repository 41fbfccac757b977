/*
 * Holds one list's ticks in arrival order and answers lookups by index and by time. AddTick widens
 * the running price, volume and open interest ranges before it stores the tick, since the volume
 * gained is measured against the tick stored last. getTick and getIndex both rest on the bisection
 * in lastAtOrBefore, which needs ticks added in non-decreasing time order; AddTick does not sort
 * them.
 */
#include "quotedisplay/QdTickList.h"

#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdSeriesListUtil.h"

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

namespace {

const QdTickType &emptyTick()
{
    static const QdTickType tick{QDateTime(), std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::quiet_NaN(), 0, 0, 0.0};
    return tick;
}

// Lives from program start to exit, so a reference handed out by getTick
// never dangles.
const QdTickType &programEmptyTick = emptyTick();

} // namespace

uint64_t QdTickList::getCount() const
{
    return ticks.size();
}

// at() throws std::out_of_range for a bad index; a negative one converts to a huge size_t and
// throws as well.
QdTickType &QdTickList::operator[](int index)
{
    return ticks.at(static_cast<size_t>(index));
}

const QdTickType &QdTickList::operator[](int index) const
{
    return ticks.at(static_cast<size_t>(index));
}

void QdTickList::setCapacity(size_t count)
{
    ticks.reserve(count);
}

size_t QdTickList::getCapacity() const
{
    return ticks.capacity();
}

void QdTickList::AddTick(const QdTickType &tick)
{
    // Must run before push_back: MergeTick takes ticks.back() as the previous tick, and with the
    // new tick already stored the gain would be 0 each time.
    MergeTick(tick);
    ticks.push_back(tick);
}

void QdTickList::Clear()
{
    QdSeriesListUtil::clearKeepingRoom(ticks);
}

void QdTickList::MergeTick(const QdTickType &tick)
{
    // A cumulative volume that falls back (a new trading day, a correction)
    // contributes no volume rather than a negative one.
    int64_t volumeDelta = 0;
    // Cumulative volumes 100, 130, 120 give gains 0, 30, 0; the first tick has no predecessor to
    // compare with.
    if (!ticks.empty() && tick.volume > ticks.back().volume)
        volumeDelta = tick.volume - ticks.back().volume;
    for (double price : {tick.price, tick.averagePrice}) {
        if (std::isnan(price))
            continue;
        maxPrice = std::max(maxPrice, price);
        minPrice = std::min(minPrice, price);
    }
    maxVolumeDelta = std::max(maxVolumeDelta, volumeDelta);
    minVolumeDelta = std::min(minVolumeDelta, volumeDelta);
    maxOpenInterest = std::max(maxOpenInterest, tick.openInterest);
    minOpenInterest = std::min(minOpenInterest, tick.openInterest);
}

int QdTickList::lastAtOrBefore(int64_t time) const
{
    // upper: first tick later than the time.
    int lower = 0;
    int upper = static_cast<int>(ticks.size());
    while (lower < upper) {
        const int probe = lower + (upper - lower) / 2;
        // Equal times move lower on, so the last of several equal ticks wins: for times 10, 20,
        // 20, 30 and time 20 the search ends at 3 and returns 2.
        if (time < QdExchangeTime::toMsecs(ticks[static_cast<size_t>(probe)].time))
            upper = probe;
        else
            lower = probe + 1;
    }
    return lower - 1;
}

const QdTickType &QdTickList::getTick(const QDateTime &time) const
{
    if (ticks.empty() || !time.isValid())
        return programEmptyTick;
    const int64_t t = QdExchangeTime::toMsecs(time);
    if (t < QdExchangeTime::toMsecs(ticks.front().time) || t > QdExchangeTime::toMsecs(ticks.back().time))
        return programEmptyTick;
    return ticks[static_cast<size_t>(lastAtOrBefore(t))];
}

int QdTickList::getIndex(const QDateTime &time, int offset) const
{
    if (ticks.empty() || !time.isValid())
        return -1;
    // A time before the first tick yields -1 and is raised to 0, so unlike getTick a time outside
    // the list still leads to a tick.
    const int found = std::max(lastAtOrBefore(QdExchangeTime::toMsecs(time)), 0);
    return QdSeriesListUtil::clampedIndex(found, offset, ticks.size());
}

QDateTime QdTickList::getMinTime() const
{
    return ticks.empty() ? QDateTime() : ticks.front().time;
}

QDateTime QdTickList::getMaxTime() const
{
    return ticks.empty() ? QDateTime() : ticks.back().time;
}

bool QdTickList::getMaxMinPrice(int first, int last, double &max, double &min) const
{
    // Only price counts here, whereas the running maxPrice and minPrice also take in averagePrice.
    auto price = [](const QdTickType &tick) { return tick.price; };
    return QdSeriesListUtil::maxMin(ticks, first, last, price, price, max, min);
}

} // namespace QuoteDisplay
