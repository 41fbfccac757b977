#include "quotedisplay/QdIndicatorMath.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdExchangeTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace QuoteDisplay {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first bar of an n-bar window ending at index; bar 0 never enters one.
bool hasWindow(const QdBarList &bars, int index, int n)
{
    return n >= 1 && index >= 0 && index < bars.getCount() && index - n + 1 >= 1;
}

uint64_t mix(uint64_t hash, uint64_t word)
{
    hash ^= word;
    return hash * 0x100000001b3ull;
}

uint64_t bits(double value)
{
    uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

} // namespace

std::vector<double> QdIndicatorMath::closeMA(const QdBarList &bars, int first, int last, int n)
{
    std::vector<double> out;
    if (last < first)
        return out;
    out.assign(static_cast<size_t>(last - first + 1), kNaN);
    double sum = 0.0;
    int summedTo = -1; // the window ending here is in sum
    for (int i = first; i <= last; ++i) {
        if (!hasWindow(bars, i, n))
            continue;
        if (summedTo == i - 1 && (i % n) != 0) {
            sum += bars[i].close - bars[i - n].close;
        } else {
            sum = 0.0;
            for (int k = i - n + 1; k <= i; ++k)
                sum += bars[k].close;
        }
        summedTo = i;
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

uint64_t QdIndicatorMath::fingerprint(const QdBarList &bars, int first, int last)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    const int begin = std::max(first, 0);
    const int end = std::min(last, bars.getCount() - 1);
    hash = mix(hash, static_cast<uint64_t>(bars.getCount()));
    for (int i = begin; i <= end; ++i) {
        const QdBarType &bar = bars[i];
        hash = mix(hash, static_cast<uint64_t>(QdExchangeTime::toMsecs(bar.startTime)));
        hash = mix(hash, static_cast<uint64_t>(QdExchangeTime::toMsecs(bar.endTime)));
        for (double v : {bar.open, bar.high, bar.low, bar.close, bar.volume, bar.openInterest,
                         bar.average, bar.turnover})
            hash = mix(hash, bits(v));
    }
    return hash;
}

double QdIndicatorMath::finite(double value)
{
    return std::isfinite(value) ? value : kNaN;
}

} // namespace QuoteDisplay
