#pragma once

#include <QtGlobal>

// One trading session of a product, from an entry "hh:mm-hh:mm,night,flag".
class ProductTradeTimeSegment
{
public:
    // hhmm
    qint16 startTime = 0;
    // hhmm
    qint16 endTime = 0;
    qint8 flag = 0;
    // 1 marks a night session.
    qint8 night = 0;
};
