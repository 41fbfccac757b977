/*
 * Caches recursion states for one bar list, key and start at a time; each request first drops the
 * states that changed bars made stale, then computes the ones still needed.
 */
#include "quotedisplay/QdRecursionStates.h"

#include "quotedisplay/QdBarList.h"

#include <algorithm>

namespace QuoteDisplay {

QdRecursionStates::State QdRecursionStates::before(const QdBarList &bars, const Key &key, int start,
                                                   const State &initial, int index, const Advance &advance)
{
    if (index <= start)
        return initial;
    if (list != &bars || cachedKey != key || cachedStart != start) {
        clear();
        list = &bars;
        cachedKey = key;
        cachedStart = start;
    } else {
        // The initial state may come from the bars before start (MACD's
        // first close), so a change there invalidates everything.
        const int changed = bars.firstChangeSince(revision);
        // With start 5 and the first change at bar 8, the 3 states after bars 5 to 7 stay.
        const int valid = changed <= start ? 0 : changed - start;
        if (size_t(valid) < states.size())
            states.resize(size_t(valid));
    }
    revision = bars.getRevision();
    const int needed = index - start;
    // Continuing that case, index 10 needs 5 states, so advance runs over bars 8 to 9 and must
    // append one state for each.
    if (int(states.size()) < needed) {
        const int from = start + int(states.size());
        advance(from, index - 1, states.empty() ? initial : states.back(), states);
    }
    return states[size_t(needed - 1)];
}

void QdRecursionStates::clear()
{
    // No bar list has a null address, so the next call starts afresh.
    list = nullptr;
    cachedStart = -1;
    revision = 0;
    states.clear();
}

} // namespace QuoteDisplay
