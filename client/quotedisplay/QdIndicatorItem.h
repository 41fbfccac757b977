#pragma once

#include <QDateTime>

#include <limits>

namespace QuoteDisplay {

// The three values of an indicator for one bar; NaN where a value is missing.
struct QdIndicatorItem
{
    QDateTime startTime;
    QDateTime endTime;
    double value1 = std::numeric_limits<double>::quiet_NaN();
    double value2 = std::numeric_limits<double>::quiet_NaN();
    double value3 = std::numeric_limits<double>::quiet_NaN();
};

} // namespace QuoteDisplay
