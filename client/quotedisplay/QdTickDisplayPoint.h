#pragma once

#include <QDateTime>

#include <cstdint>
#include <limits>

namespace QuoteDisplay {

// Ticks merged into one point of the tick chart; a NaN high marks a gap that
// breaks the lines.
struct QdTickDisplayPoint
{
    QDateTime time;
    double high = std::numeric_limits<double>::quiet_NaN();
    double averagePrice = std::numeric_limits<double>::quiet_NaN();
    int64_t volumeDelta = 0;
    int64_t openInterest = 0;
    double turnover = 0.0;
    double low = std::numeric_limits<double>::quiet_NaN();
};

} // namespace QuoteDisplay
