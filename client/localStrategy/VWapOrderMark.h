#pragma once

#include <QDateTime>

// What the VWAP strategy keeps of each of its orders.
class VWapOrderMark
{
public:
    // 1 for a new slice, n + 1 for a re-send of an order sent n times,
    // BaseStrategy::standingMark once the re-send limit was reached.
    int sendCount = 1;
    // The step at which the order was requested.
    QDateTime sentAt;
};
