/*
 * Reads the range off the last entry alone, since each entry already includes those before it;
 * cutting the tail brings back the earlier range with no recomputation.
 */
#include "quotedisplay/QdRunningRange.h"

namespace QuoteDisplay {

void QdRunningRange::truncate(size_t count)
{
    if (count < running.size())
        running.resize(count);
}

size_t QdRunningRange::size() const
{
    return running.size();
}

bool QdRunningRange::hasRange() const
{
    // Entries without values leave +inf above -inf, so this comparison rejects them.
    return !running.empty() && running.back().low <= running.back().high;
}

double QdRunningRange::low() const
{
    return running.empty() ? none : running.back().low;
}

double QdRunningRange::high() const
{
    return running.empty() ? -none : running.back().high;
}

} // namespace QuoteDisplay
