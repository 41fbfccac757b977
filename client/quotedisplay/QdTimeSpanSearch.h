#pragma once

#include <QDateTime>

#include <vector>

namespace QuoteDisplay {

// The item under a time, among items ordered by time, each spanning
// [start, end] (both ends inside), as the legends look up the item under
// the mouse. Where one item ends as the next begins the later one holds the
// time, as a bar list's own lookup has it: the legends of every pane then
// show the bar the price legend shows, the live bar included.
class QdTimeSpanSearch
{
public:
    template<typename Item, typename Start, typename End>
    static const Item *find(const std::vector<Item> &items, const QDateTime &time, Start start, End end)
    {
        // The last item that starts at or before the time.
        size_t lo = 0;
        size_t hi = items.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (time < start(items[mid]))
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo == 0)
            return nullptr;
        const Item &item = items[lo - 1];
        return end(item) < time ? nullptr : &item;
    }
};

} // namespace QuoteDisplay
