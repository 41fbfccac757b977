#pragma once

#include <QtGlobal>

// How an adapter tells the trade engine about an order.
enum LOCOrderModelChangeType : qint32 {
    LOCOrderModelChangeType_Update = 0,
    LOCOrderModelChangeType_New = 1,
};
