#pragma once

#include <vector>

namespace QuoteDisplay {

class QdBarList;

// Window statistics over a run of bars, as the overlays and indicators need
// them for every bar of a visible range at once. Each result vector holds one
// value per bar first..last; NaN where the bar list's own statistic is NaN.
// Results agree with QdBarList's per-bar statistics (within 1e-9).
//
// Running sums restart with a direct sum at every multiple of the window
// length, whatever range is asked for, so that rounding cannot drift and a
// value depends on its bar alone: the bars added to a range later get the
// values a computation of the whole range would give them.
class QdIndicatorMath
{
public:
    // Close averages by a running window sum.
    static std::vector<double> closeMA(const QdBarList &bars, int first, int last, int n);
    // Population deviations around the given means, summed directly: a
    // running sum of squares loses every digit when the prices hardly move.
    static std::vector<double> closeSTD(const QdBarList &bars, int first, int last, int n,
                                        const std::vector<double> &means);
    // NaN for infinities, so a diverging recursion never reaches a path.
    static double finite(double value);
};

} // namespace QuoteDisplay
