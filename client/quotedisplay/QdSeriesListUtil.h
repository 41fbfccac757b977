#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace QuoteDisplay {

// What the bar and the tick list share: the room a cleared list keeps, the
// clamped index lookups and the price range over an index range.
class QdSeriesListUtil
{
public:
    // A cleared list keeps up to this many slots, so that a reload does not
    // start from nothing and a huge day does not pin its memory.
    static constexpr size_t clearedCapacity = 256;

    template<typename T>
    static void clearKeepingRoom(std::vector<T> &items)
    {
        items.clear();
        if (items.capacity() > clearedCapacity) {
            std::vector<T> smaller;
            smaller.reserve(clearedCapacity);
            items.swap(smaller);
        }
    }

    // found + offset, clamped into a list of count items (count > 0).
    static int clampedIndex(int found, int offset, size_t count)
    {
        const int64_t index = static_cast<int64_t>(found) + offset;
        return static_cast<int>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(count) - 1));
    }

    // Highest of high and lowest of low over items first..last (the whole
    // list's end when last is negative or past it); false when the range held
    // no item.
    template<typename T, typename High, typename Low>
    static bool maxMin(const std::vector<T> &items, int first, int last, High high, Low low,
                       double &max, double &min)
    {
        max = std::numeric_limits<double>::min();
        min = std::numeric_limits<double>::max();
        const int count = static_cast<int>(items.size());
        if (last < 0 || last >= count)
            last = count - 1;
        for (int i = std::max(first, 0); i <= last; ++i) {
            max = std::max(max, high(items[static_cast<size_t>(i)]));
            min = std::min(min, low(items[static_cast<size_t>(i)]));
        }
        return min <= max;
    }
};

} // namespace QuoteDisplay
