#pragma once

#include <QDateTime>

#include <vector>

namespace QuoteDisplay {

// Bisection over items ordered by time, each spanning [start, end] (both
// ends inside), as the legends look up the item under the mouse.
class QdTimeSpanSearch
{
public:
    template<typename Item, typename Start, typename End>
    static const Item *find(const std::vector<Item> &items, const QDateTime &time, Start start, End end)
    {
        size_t lo = 0;
        size_t hi = items.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const Item &item = items[mid];
            if (time < start(item)) {
                if (lo == mid)
                    return nullptr;
                hi = mid;
            } else if (end(item) < time) {
                if (lo == mid)
                    return nullptr;
                lo = mid;
            } else {
                return &item;
            }
        }
        return nullptr;
    }
};

} // namespace QuoteDisplay
