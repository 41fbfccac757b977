#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace QuoteDisplay {

class QdBarList;

// The states of a recursion over a bar list (an exponential average, MACD's
// averages, KDJ's K and D) after every bar from the one it starts at, so
// that a value at a bar is the same whatever bar a view begins with, and a
// view that begins later only looks its state up. The states are kept while
// the bars they were computed from stay as they were (the list's revision
// says from where it changed) and are computed only as far as asked for, so
// a scroll costs the bars it moves past, once. GUI thread only.
class QdRecursionStates
{
public:
    using State = std::array<double, 3>;
    // Appends to `out` the states after bars from..last, given the state
    // before `from`.
    using Advance = std::function<void(int from, int last, const State &before, std::vector<State> &out)>;
    // What else the states depend on (the periods), compared as a whole.
    using Key = std::array<int32_t, 4>;

    // The state before bar `index` of the recursion that starts at bar
    // `start` from `initial` (the state before `start`); index >= start.
    State before(const QdBarList &bars, const Key &key, int start, const State &initial, int index,
                 const Advance &advance);
    void clear();

private:
    const QdBarList *list = nullptr;
    Key cachedKey{};
    int cachedStart = -1;
    uint64_t revision = 0;
    // states[i]: the state after bar cachedStart + i.
    std::vector<State> states;
};

} // namespace QuoteDisplay
