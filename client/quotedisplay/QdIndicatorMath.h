#pragma once

#include <cstdint>
#include <vector>

namespace QuoteDisplay {

class QdBarList;

// Window statistics over a run of bars, as the overlays and indicators need
// them for every bar of a visible range at once. Each result vector holds one
// value per bar first..last; NaN where the bar list's own statistic is NaN.
// Results agree with QdBarList's per-bar statistics (within 1e-9).
class QdIndicatorMath
{
public:
    // Close averages by a running window sum, re-summed directly every n bars
    // so that rounding cannot drift.
    static std::vector<double> closeMA(const QdBarList &bars, int first, int last, int n);
    // Population deviations around the given means, summed directly: a
    // running sum of squares loses every digit when the prices hardly move.
    static std::vector<double> closeSTD(const QdBarList &bars, int first, int last, int n,
                                        const std::vector<double> &means);
    // A hash of every field of bars first..last (clamped to the list); equal
    // hashes mean the indicator inputs did not change.
    static uint64_t fingerprint(const QdBarList &bars, int first, int last);
    // NaN for infinities, so a diverging recursion never reaches a path.
    static double finite(double value);
};

} // namespace QuoteDisplay
