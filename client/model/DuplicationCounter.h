#pragma once

#include <QtGlobal>

// One entry of a duplicate-order or duplicate-cancel guard. A like request
// inside the window keeps firstTimeMs and raises count; one after the window
// starts a new window with count 1.
class DuplicationCounter
{
public:
    // Milliseconds since the epoch of the first request of the current window.
    qint64 firstTimeMs = 0;
    // Like requests in the current window.
    qint32 count = 0;
};
