/*
 * Empties, trims and reads the gathered columns; trimming works from the back because items arrive
 * in increasing order.
 */
#include "quotedisplay/QdColumnSamples.h"

namespace QuoteDisplay {

void QdColumnSamples::clear()
{
    columns.clear();
}

int QdColumnSamples::dropFrom(int item)
{
    int restart = item;
    // Columns go whole: dropping item 7 from one holding items 5 to 8 returns 5.
    while (!columns.empty() && columns.back().last.item >= item) {
        restart = std::min(restart, columns.back().first.item);
        columns.pop_back();
    }
    return restart;
}

bool QdColumnSamples::isEmpty() const
{
    return columns.empty();
}

QdColumnSamples::Sample QdColumnSamples::front() const
{
    return columns.empty() ? Sample() : columns.front().first;
}

} // namespace QuoteDisplay
