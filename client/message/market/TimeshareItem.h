#pragma once

#include <QtGlobal>

// One one-minute point of an instrument's time-share.
class TimeshareItem
{
public:
    // yyyyMMdd
    qint32 date = 0;
    // Start of the minute as HHmm (931 is 09:31).
    qint32 time = 0;
    // 32 bits: a busy contract trades far more than 32767 lots in a minute.
    qint32 volume = 0;
    qint32 oi = 0;
    float lastPrice = 0.0f;
    float settlementPrice = 0.0f;
    qint32 partial = 0;
};
