#pragma once

#include <QDateTime>

#include <cstdint>

namespace QuoteDisplay {

// One bar of a K-line or time-share chart. A bar covers [startTime, endTime).
struct QdBarType
{
    QDateTime startTime;
    QDateTime endTime;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    double openInterest = 0.0;
    double average = 0.0;
    double turnover = 0.0;
    // Carried along with the bar when it is copied; nothing reads them.
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
};

} // namespace QuoteDisplay
