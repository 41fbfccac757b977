#pragma once

#include <QtGlobal>

// One K-line bar as the market-data server describes it. Dates are the decimal
// numbers yyyyMMdd and times of day HHmm, both in local time.
class KLineModel
{
public:
    // Milliseconds since the epoch; the chart window anchors its next, earlier
    // request at the ts of the last bar it takes.
    qint64 ts = 0;
    qint32 startDate = 0;
    qint32 startTime = 0;
    // Only minute answers carry it; -1 everywhere else.
    qint32 startIndex = -1;
    qint32 endDate = 0;
    qint32 endTime = 0;
    qint32 endIndex = 0;
    // May differ from startDate for night-session bars.
    qint32 tradingDay = 0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    qint32 volume = 0;
    double value = 0.0;
    qint32 oi = 0;
    double settlement = 0.0;
    // 1 when the server marks the bar complete.
    qint16 fin = 0;
    bool startFlag = false;
    bool endFlag = false;
};
