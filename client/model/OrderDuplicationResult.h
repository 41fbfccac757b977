#pragma once

#include <QtGlobal>

// Verdict of the duplicate-order guard for one order.
class OrderDuplicationResult
{
public:
    bool duplicate = false;
    // Occurrences of the order in the current run, 1 for a pass.
    qint32 count = 1;
    // For a duplicate: when the run's first order, the one it repeats, was
    // tested (milliseconds since the epoch).
    qint64 firstTime = 0;
};
