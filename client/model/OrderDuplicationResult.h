#pragma once

#include <QtGlobal>

// Verdict of the duplicate-order guard for one order.
class OrderDuplicationResult
{
public:
    bool duplicate = false;
    // Occurrences of the order in the current run, 1 for a pass.
    qint32 count = 1;
};
