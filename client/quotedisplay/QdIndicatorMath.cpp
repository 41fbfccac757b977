#include "quotedisplay/QdIndicatorMath.h"

#include "quotedisplay/QdBarList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first bar of an n-bar window ending at index; bar 0 never enters one.
bool hasWindow(const QdBarList &bars, int index, int n)
{
    return n >= 1 && index >= 0 && index < bars.getCount() && index - n + 1 >= 1;
}

} // namespace

std::vector<double> QdIndicatorMath::closeMA(const QdBarList &bars, int first, int last, int n)
{
    std::vector<double> out;
    if (last < first)
        return out;
    out.assign(static_cast<size_t>(last - first + 1), kNaN);
    if (n < 1)
        return out;
    const int end = std::min(last, bars.getCount() - 1);
    // The first index with a window is n; the sum starts at the multiple
    // of n at or before the range (see the class comment).
    int start = std::max(first, n);
    start -= start % n;
    double sum = 0.0;
    for (int i = start; i <= end; ++i) {
        if (i % n == 0) {
            sum = 0.0;
            for (int k = i - n + 1; k <= i; ++k)
                sum += bars[k].close;
        } else {
            sum += bars[i].close - bars[i - n].close;
        }
        if (i >= first)
            out[static_cast<size_t>(i - first)] = sum / n;
    }
    return out;
}

std::vector<double> QdIndicatorMath::closeSTD(const QdBarList &bars, int first, int last, int n,
                                              const std::vector<double> &means)
{
    std::vector<double> out;
    if (last < first)
        return out;
    out.assign(static_cast<size_t>(last - first + 1), kNaN);
    for (int i = first; i <= last; ++i) {
        const double mean = means[static_cast<size_t>(i - first)];
        if (!hasWindow(bars, i, n) || std::isnan(mean))
            continue;
        double sum = 0.0;
        for (int k = i - n + 1; k <= i; ++k) {
            const double d = bars[k].close - mean;
            sum += d * d;
        }
        out[static_cast<size_t>(i - first)] = std::sqrt(sum / n);
    }
    return out;
}

double QdIndicatorMath::finite(double value)
{
    return std::isfinite(value) ? value : kNaN;
}

} // namespace QuoteDisplay
