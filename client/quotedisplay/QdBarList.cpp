#include "quotedisplay/QdBarList.h"

#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdSeriesListUtil.h"

#include <easylogging++.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace QuoteDisplay {

namespace {

int64_t msecs(const QDateTime &time)
{
    return QdExchangeTime::toMsecs(time);
}

// A bar without times, or ending before it starts, would break the order
// every lookup relies on; it is logged and left out.
bool acceptable(const QdBarType &bar)
{
    if (bar.startTime.isValid() && bar.endTime.isValid() && bar.startTime <= bar.endTime)
        return true;
    LOG(ERROR) << QStringLiteral("K线时间无效，已忽略：开始[%1] 结束[%2]")
                      .arg(bar.startTime.toString(Qt::ISODate), bar.endTime.toString(Qt::ISODate));
    return false;
}

} // namespace

int QdBarList::getCount() const
{
    return static_cast<int>(bars.size());
}

uint64_t QdBarList::getRevision() const
{
    return revision;
}

int QdBarList::firstChangeSince(uint64_t since) const
{
    if (since >= revision)
        return std::numeric_limits<int>::max();
    if (revision - since > uint64_t(journalSize))
        return 0;
    int first = std::numeric_limits<int>::max();
    for (uint64_t r = since + 1; r <= revision; ++r)
        first = std::min(first, journal[size_t(r % journalSize)].from);
    return first;
}

void QdBarList::noteChange(int from)
{
    ++revision;
    journal[size_t(revision % journalSize)] = Change{revision, std::max(from, 0)};
}

QdBarType &QdBarList::operator[](int index)
{
    QdBarType &bar = bars.at(static_cast<size_t>(index));
    noteChange(index);
    return bar;
}

const QdBarType &QdBarList::operator[](int index) const
{
    return bars.at(static_cast<size_t>(index));
}

QdBarType QdBarList::getBarType(int index) const
{
    return bars.at(static_cast<size_t>(index));
}

// On an empty list both raise the vector's out-of-range error rather than
// read past it.
const QdBarType &QdBarList::getFirstBar() const
{
    return bars.at(0);
}

const QdBarType &QdBarList::getLastBar() const
{
    return bars.at(bars.size() - 1);
}

std::vector<QdBarType>::iterator QdBarList::begin()
{
    noteChange(0);
    return bars.begin();
}

std::vector<QdBarType>::iterator QdBarList::end()
{
    return bars.end();
}

std::vector<QdBarType>::const_iterator QdBarList::begin() const
{
    return bars.begin();
}

std::vector<QdBarType>::const_iterator QdBarList::end() const
{
    return bars.end();
}

size_t QdBarList::getCapacity() const
{
    return bars.capacity();
}

void QdBarList::AddBar(const QdBarType &bar)
{
    noteChange(getCount());
    bars.push_back(bar);
}

void QdBarList::UpdateBar(const QdBarType &bar)
{
    if (!acceptable(bar))
        return;
    if (bars.empty() || msecs(bar.startTime) >= msecs(bars.back().endTime)) {
        noteChange(getCount());
        bars.push_back(bar);
        return;
    }
    const int64_t start = msecs(bar.startTime);
    const int64_t end = msecs(bar.endTime);
    int c = std::min(getIndex(bar.endTime, 0) + 1, getCount());
    while (c > 0) {
        QdBarType &p = bars[static_cast<size_t>(c - 1)];
        if (start >= msecs(p.endTime))
            break;
        if (end > msecs(p.startTime)) {
            noteChange(c - 1);
            p = bar;
            return;
        }
        --c;
    }
    noteChange(c);
    bars.insert(bars.begin() + c, bar);
}

// History comes as pages, each an ordered run of bars wholly before (or
// after) the list, the later pages earlier in time; inserting each run in
// one go ends as bar-by-bar would, without shifting the whole list once per
// bar.
void QdBarList::UpdateBars(const std::vector<QdBarType> &newBars)
{
    auto begin = newBars.begin();
    while (begin != newBars.end()) {
        auto end = begin + 1;
        while (end != newBars.end() && msecs((end - 1)->endTime) <= msecs(end->startTime))
            ++end;
        updateRun(begin, end);
        begin = end;
    }
}

void QdBarList::updateRun(std::vector<QdBarType>::const_iterator first,
                          std::vector<QdBarType>::const_iterator last)
{
    if (isOrderedRun(first, last)) {
        if (bars.empty() || msecs((last - 1)->endTime) <= msecs(bars.front().startTime)) {
            noteChange(0);
            bars.insert(bars.begin(), first, last);
            return;
        }
        if (msecs(first->startTime) >= msecs(bars.back().endTime)) {
            noteChange(getCount());
            bars.insert(bars.end(), first, last);
            return;
        }
    }
    for (auto bar = first; bar != last; ++bar)
        UpdateBar(*bar);
}

bool QdBarList::isOrderedRun(std::vector<QdBarType>::const_iterator first,
                             std::vector<QdBarType>::const_iterator last)
{
    if (first == last)
        return false;
    for (auto bar = first; bar != last; ++bar) {
        if (!bar->startTime.isValid() || msecs(bar->startTime) >= msecs(bar->endTime))
            return false;
        if (bar != first && msecs((bar - 1)->endTime) > msecs(bar->startTime))
            return false;
    }
    return true;
}

void QdBarList::UpdateLast(const QdBarType &bar)
{
    if (!acceptable(bar))
        return;
    if (bars.empty() || msecs(bar.startTime) >= msecs(bars.back().endTime)) {
        noteChange(getCount());
        bars.push_back(bar);
        return;
    }
    if (msecs(bar.endTime) > msecs(bars.back().startTime)) {
        noteChange(getCount() - 1);
        bars.back() = bar;
        return;
    }
    throw std::invalid_argument("只能更新或插入最后一根K线");
}

void QdBarList::Clear()
{
    noteChange(0);
    QdSeriesListUtil::clearKeepingRoom(bars);
}

int QdBarList::lastStartingAtOrBefore(int64_t time) const
{
    int lower = 0;
    int upper = getCount();
    while (upper - lower > 1) {
        const int probe = (lower + upper) / 2;
        if (time < msecs(bars[static_cast<size_t>(probe)].startTime))
            upper = probe;
        else
            lower = probe;
    }
    return lower;
}

int QdBarList::indexContaining(const QDateTime &time) const
{
    if (bars.empty() || !time.isValid())
        return -1;
    const int64_t t = msecs(time);
    const int index = lastStartingAtOrBefore(t);
    const QdBarType &bar = bars[static_cast<size_t>(index)];
    return msecs(bar.startTime) <= t && t < msecs(bar.endTime) ? index : -1;
}

// The caller may write through the pointer, so the bar counts as changed.
QdBarType *QdBarList::getBar(const QDateTime &time)
{
    const int index = indexContaining(time);
    if (index < 0)
        return nullptr;
    noteChange(index);
    return &bars[static_cast<size_t>(index)];
}

const QdBarType *QdBarList::getBar(const QDateTime &time) const
{
    const int index = indexContaining(time);
    return index < 0 ? nullptr : &bars[static_cast<size_t>(index)];
}

// The bar containing the time (its end counts as inside), else the last bar
// ending before it, else bar 0; then moved by offset and clamped.
int QdBarList::getIndex(const QDateTime &time, int offset) const
{
    if (bars.empty() || !time.isValid())
        return -1;
    return QdSeriesListUtil::clampedIndex(lastStartingAtOrBefore(msecs(time)), offset, bars.size());
}

QDateTime QdBarList::getMinTime() const
{
    return bars.empty() ? QDateTime() : bars.front().startTime;
}

QDateTime QdBarList::getMaxTime() const
{
    return bars.empty() ? QDateTime() : bars.back().endTime;
}

bool QdBarList::getMaxMinPrice(int first, int last, double &max, double &min) const
{
    return QdSeriesListUtil::maxMin(
        bars, first, last, [](const QdBarType &bar) { return bar.high; },
        [](const QdBarType &bar) { return bar.low; }, max, min);
}

// The window of an n-bar average ending at index; bar 0 never enters one.
bool QdBarList::maWindow(int index, int n) const
{
    return index >= 0 && n >= 1 && index < getCount() && index - n + 1 >= 1;
}

double QdBarList::getOpenMA(int index, int n) const
{
    return average(index, n, &QdBarType::open);
}

double QdBarList::getCloseMA(int index, int n) const
{
    return average(index, n, &QdBarType::close);
}

double QdBarList::average(int index, int n, double QdBarType::*field) const
{
    if (!maWindow(index, n))
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (int i = index - n + 1; i <= index; ++i)
        sum += bars[static_cast<size_t>(i)].*field;
    return sum / n;
}

double QdBarList::getSTD(int index, int n, double mean) const
{
    if (!maWindow(index, n))
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (int i = index - n + 1; i <= index; ++i) {
        const double d = bars[static_cast<size_t>(i)].close - mean;
        sum += d * d;
    }
    return std::sqrt(sum / n);
}

// Exponential average over the last n bars only. At the first bar it is that
// bar's close, so a line drawn from the start of the list starts at the
// price rather than climbing from zero; a window holding no bar is NaN.
double QdBarList::getEXPMA(int index, int n) const
{
    if (index < 0 || n < 1 || bars.empty())
        return std::numeric_limits<double>::quiet_NaN();
    if (index == 0)
        return bars.front().close;
    const int s = std::max(index - n + 1, 1);
    const int e = std::min(index, getCount() - 1);
    if (s > e)
        return std::numeric_limits<double>::quiet_NaN();
    // In double: a period near the int limit must not overflow.
    const double weight = n;
    double value = bars[static_cast<size_t>(s)].close;
    for (int i = s + 1; i <= e; ++i)
        value = (value * (weight - 1) + 2.0 * bars[static_cast<size_t>(i)].close) / (weight + 1);
    return value;
}

} // namespace QuoteDisplay
