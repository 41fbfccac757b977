/*
 * Empties the gathered columns or trims them from the back, returning the item to gather again
 * from.
 */
#include "quotedisplay/QdColumnRanges.h"

namespace QuoteDisplay {

void QdColumnRanges::clear()
{
    columns.clear();
}

int QdColumnRanges::dropFrom(int item)
{
    int restart = item;
    while (!columns.empty() && columns.back().lastItem >= item) {
        restart = std::min(restart, columns.back().firstItem);
        columns.pop_back();
    }
    return restart;
}

} // namespace QuoteDisplay
