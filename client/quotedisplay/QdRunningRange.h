#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace QuoteDisplay {

// The least and greatest value of a sequence of entries, kept as a running
// range after each entry: a change from some entry on redoes the entries
// from there, so a live update of the last bar costs one entry instead of
// a pass over every visible bar. GUI thread only.
class QdRunningRange
{
public:
    // Keeps the first count entries.
    void truncate(size_t count);
    size_t size() const;
    // Adds an entry whose own values reach from low to high; an entry
    // without values passes +inf and -inf.
    void push(double low, double high)
    {
        Extent extent{low, high};
        if (!running.empty()) {
            extent.low = std::min(extent.low, running.back().low);
            extent.high = std::max(extent.high, running.back().high);
        }
        running.push_back(extent);
    }
    // Whether any entry had a value.
    bool hasRange() const;
    double low() const;
    double high() const;

    static constexpr double none = std::numeric_limits<double>::infinity();

private:
    struct Extent
    {
        double low;
        double high;
    };

    std::vector<Extent> running;
};

} // namespace QuoteDisplay
