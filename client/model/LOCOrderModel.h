#pragma once

#include <QMetaType>
#include "model/AccountLedger.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LOCTradeOrderStatusType.h"

#include <QString>

// One order of one account. A default record (empty orderKey, status 0) is
// what lookups return when they find no order.
class LOCOrderModel
{
public:
    // "%1|%2|%3": the broker's session id, front id and order reference text.
    QString orderKey;
    // At the overseas adapter: instrument code and exchange joined by ".".
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType(0);
    LOCTradeOffsetType offset = LOCTradeOffsetType(0);
    double limitPrice = 0.0;
    // Volume-weighted average price of the fills received.
    double tradedAveragePrice = 0.0;
    // yyyyMMdd
    QString insertDate;
    // hh:mm:ss
    QString insertTime;
    // Time of the cancellation or of the latest fill.
    QString updateTime;
    qint32 volumeTraded = 0;
    qint32 volume = 0;
    qint32 volumeRemaining = 0;
    // Volume not yet matched by the fills the client received.
    qint32 volumeNotFilled = 0;
    LOCTradeHedgeType hedge = LOCTradeHedgeType(0);
    LOCTradeOrderStatusType status = LOCTradeOrderStatusType(0);
    QString statusMessage;
    // Ended by the client, not by the broker: a list of the broker's lacked
    // the order while it worked (LOCAccountBook::mergeOrderList). No cancel
    // or fill of the broker's told its end, so it may still be in the market:
    // the broker's later word of the order (a return, a fill, a list that
    // holds it) replaces the end (AccountLedger::isNewerReport).
    bool endInferred = false;
    // The order's session is the adapter's current login session.
    bool isOwnSession = false;
    // The client's own orders carry a number made by CustomNoUtil.
    qint32 orderRef = 0;
    // Exchange order id; empty until the exchange accepted the order.
    QString orderSysId;
    // Broker contingent-condition code.
    qint32 contingentCondition = 0;
    double stopPrice = 0.0;
    LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType(0);
    // 1-based position in the adapter's order list.
    qint32 sequence = -1;
    // The owning account's numeric id as decimal text.
    QString tradeId;
    QString accountName;

    // What the order's state tells for AccountLedger::isNewerReport.
    OrderProgress progress() const { return {status, volumeTraded, !orderSysId.isEmpty(), endInferred}; }
};

Q_DECLARE_METATYPE(LOCOrderModel)
