#pragma once

#include "quotedisplay/QdTickType.h"

#include <QDateTime>

#include <cstdint>
#include <limits>
#include <vector>

namespace QuoteDisplay {

// Ticks in arrival order with the running ranges the tick chart scales by.
// Shared through std::shared_ptr<QdTickList>; GUI thread only.
class QdTickList
{
public:
    QdTickList() = default;

    uint64_t getCount() const;
    QdTickType &operator[](int index);
    const QdTickType &operator[](int index) const;
    void setCapacity(size_t count);
    size_t getCapacity() const;

    void AddTick(const QdTickType &tick);
    // Keeps the running ranges.
    void Clear();

    // The tick at the time, else the last one before it; the process-wide
    // empty tick (null time, NaN prices) when the time is outside the list.
    const QdTickType &getTick(const QDateTime &time) const;
    int getIndex(const QDateTime &time, int offset) const;
    QDateTime getMinTime() const;
    QDateTime getMaxTime() const;
    bool getMaxMinPrice(int first, int last, double &max, double &min) const;

    double maxPrice = std::numeric_limits<double>::min();
    double minPrice = std::numeric_limits<double>::max();
    int64_t maxVolumeDelta = 0;
    int64_t minVolumeDelta = std::numeric_limits<int64_t>::max();
    int64_t maxOpenInterest = 0;
    int64_t minOpenInterest = std::numeric_limits<int64_t>::max();

private:
    void MergeTick(const QdTickType &tick);
    // Index of the last tick at or before the time, -1 when all are later.
    int lastAtOrBefore(int64_t msecs) const;

    std::vector<QdTickType> ticks;
};

} // namespace QuoteDisplay
