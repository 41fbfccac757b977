#pragma once

#include <QtGlobal>

// How an adapter tells the trade engine about an order.
enum LOCOrderModelChangeType : qint32 {
    LOCOrderModelChangeType_Update = 0,
    LOCOrderModelChangeType_New = 1,
    // An update of an order whose end the client had inferred
    // (LOCOrderModel::endInferred): the broker's word of it came since.
    LOCOrderModelChangeType_Resumed = 2,
};
