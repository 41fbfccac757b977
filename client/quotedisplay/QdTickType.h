#pragma once

#include <QDateTime>

#include <cstdint>

namespace QuoteDisplay {

// One tick of the tick chart. volume and turnover are cumulative for the day.
struct QdTickType
{
    QDateTime time;
    double price = 0.0;
    double averagePrice = 0.0;
    int64_t volume = 0;
    int64_t openInterest = 0;
    double turnover = 0.0;
};

} // namespace QuoteDisplay
