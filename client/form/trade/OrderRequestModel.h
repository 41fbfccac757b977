#pragma once

#include "form/trade/AccountClosableVolume.h"
#include "form/trade/AccountOrderItem.h"
#include "model/InstrumentModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/ProductModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// One entered order for several accounts, carried from an order-entry widget
// to the confirmation dialog and back to the dispatch. Copies only, no
// pointers into windows or managers; GUI thread, never queued or stored.
class OrderRequestModel
{
public:
    // As the market-data server lists it.
    QString instrumentId;
    // Limit price sent to every account.
    double price = 0.0;
    // Order side; for a close-and-reverse the position reversed instead
    // (buy: the long one, sell: the short one).
    LOCTradeDirectionType direction = LOCTradeDirectionType(0);
    // A close-and-reverse carries close.
    LOCTradeOffsetType offset = LOCTradeOffsetType(0);
    // One per account that passed the widget's checks and takes a lot or
    // more, in the order of its selected accounts.
    QList<AccountOrderItem> items;
    // The names of the accounts that passed the checks but whose ratio share
    // of the entered volume is 0 lots (OrderVolumeRule::shares): no item, and
    // named to the trader (ZeroShareNotice, the confirmation's rows).
    QStringList zeroShareAccounts;
    InstrumentModel instrument;
    // Empty when the instrument has no product data: readers must not assume
    // a product name.
    ProductModel product;
    // Only for closes: per account, in the order of `items`, the contracts
    // it can close on the side this request closes.
    QList<AccountClosableVolume> closableVolumes;
    // The request is a close-and-reverse ("反手").
    bool backhand = false;
    // The algorithmic strategy chosen for the order; empty for a plain order.
    QString strategyName;
    // What every order of the request is sent with; the click-price window
    // sends market orders (any price) and hedge orders.
    LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType_LimitPrice;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
};
