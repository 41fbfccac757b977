#pragma once

#include <QMetaType>

// Which broker answer reported an order or cancel error, as the trader-data
// manager passes it to its listeners.
enum TradeOrderErrorSourceType : qint32 {
    // An order status reported the insertion as rejected.
    TradeOrderErrorSourceType_RtnOrder = 1,
    // The answer to the order insertion.
    TradeOrderErrorSourceType_RspOrderInsert = 2,
    // The error return of the order insertion.
    TradeOrderErrorSourceType_ErrRtnOrderInsert = 3,
    // The answer to the cancel request.
    TradeOrderErrorSourceType_RspOrderAction = 4,
    // The error return of the cancel request.
    TradeOrderErrorSourceType_ErrRtnOrderAction = 5,
};

Q_DECLARE_METATYPE(TradeOrderErrorSourceType)
