#pragma once

#include <QMetaType>
#include <QtGlobal>

// Order change carried by the trade engine's signals.
enum OrderModelChangeType : qint32 {
    // Replace the order with the same key.
    ORDER_MODEL_CHANGE_TYPE_UPDATE = 1,
    // Append the order.
    ORDER_MODEL_CHANGE_TYPE_ADD = 2,
};

Q_DECLARE_METATYPE(OrderModelChangeType)
