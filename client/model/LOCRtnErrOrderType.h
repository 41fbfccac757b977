#pragma once

#include <QMetaType>
#include <QtGlobal>

// Which broker answer reported an order or cancel error.
enum LOCRtnErrOrderType : qint32 {
    // An order status that reports the insertion as rejected.
    LOCRtnErrOrderType_RtnOrder = 0,
    LOCRtnErrOrderType_RspOrderInsert = 1,
    LOCRtnErrOrderType_ErrRtnOrderInsert = 2,
    LOCRtnErrOrderType_RspOrderAction = 3,
    LOCRtnErrOrderType_ErrRtnOrderAction = 4,
};

Q_DECLARE_METATYPE(LOCRtnErrOrderType)
