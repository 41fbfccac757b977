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

// The broker's ErrorID of a cancel refused as it holds no such order (CTP's
// "撤单找不到相应报单"): its day may have ended the order, or the order's end
// never reached the client; the trade engine then asks for the order list.
constexpr int LOCCancelOrderNotFound = 25;

Q_DECLARE_METATYPE(LOCRtnErrOrderType)
