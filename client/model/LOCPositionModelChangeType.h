#pragma once

#include <QtGlobal>

// How an adapter tells the trade engine about a position.
enum LOCPositionModelChangeType : qint32 {
    LOCPositionModelChangeType_New = 1,
    LOCPositionModelChangeType_Update = 2,
    // The position went to zero and was removed.
    LOCPositionModelChangeType_Remove = 3,
};
