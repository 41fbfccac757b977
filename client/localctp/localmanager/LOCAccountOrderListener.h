#pragma once

#include "model/LOCOrderModel.h"
#include "model/TradeOrderErrorSourceType.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QString>

// The order notifications of the trader data as the trade engine receives
// them: the same calls the trader data makes to its account listeners, passed
// down through LOCAccountDirectory. Called on the GUI thread; the record
// pointer may be read there only and only during the call.
class LOCAccountOrderListener
{
public:
    virtual ~LOCAccountOrderListener() = default;

    virtual void orderChanged(TraderDataManagerTypes::TraderData *account, const QList<LOCOrderModel> &orders,
                              TraderDataManagerTypes::OrderChangeType changeType) = 0;
    virtual void orderError(TraderDataManagerTypes::TraderData *account, TradeOrderErrorSourceType source,
                            int errorId, QString errorText, const LOCOrderModel &order) = 0;
    // An order's cancel the broker confirmed, or an end the client inferred
    // because the broker's order list lacked the order
    // (LOCOrderModel::endInferred).
    virtual void orderAction(TraderDataManagerTypes::TraderData *account, const LOCOrderModel &order) = 0;
};
