#pragma once

#include <QDateTime>

namespace QuoteDisplay {

// One trading session of an instrument.
struct QdTimeSegment
{
    QDateTime beginTime;
    QDateTime endTime;
    int tradingDay = 0; // yyyymmdd
};

} // namespace QuoteDisplay
