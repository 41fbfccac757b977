#pragma once

#include <QtGlobal>

// One entry of a duplicate-order or duplicate-cancel guard. A like request
// inside the window keeps firstTime and raises count; one after the window
// starts a new run with count 1.
class OrderDuplicationRecord
{
public:
    // Milliseconds since the epoch of the first request of the current run.
    qint64 firstTime = 0;
    // Like requests in the current run, 1 for the first.
    qint32 count = 0;
};
