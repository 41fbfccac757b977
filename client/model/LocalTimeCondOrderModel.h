#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LocalCondOrderState.h"

#include <QMetaType>
#include <QString>

// One time-conditional order; mirrors a row of table LocalTimeCond. The
// fields up to creationTime mean what they mean in LocalPriceCondOrderModel.
class LocalTimeCondOrderModel
{
public:
    qint32 id = 0;
    QString orderId;
    LocalCondOrderState condOrderState = LocalCondOrderState_Normal;
    // Trade id of the account.
    QString accountId;
    QString accountName;
    // 0 valid for the day, otherwise until cancelled.
    qint32 validType = 0;
    // yyyymmdd of creation.
    qint32 tradingDay = 0;
    // 1 active, 0 deleted.
    qint32 isValid = 1;
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType(0);
    LOCTradeOffsetType offset = LOCTradeOffsetType(0);
    LOCTradeHedgeType hedgeType = LOCTradeHedgeType(0);
    qint32 orderCount = 0;
    qint32 orderPriceType = '1';
    double orderPrice = 0.0;
    // "yyyyMMdd hh:mm:ss"
    QString creationTime;
    // Time of day at which the order fires.
    QString time;
    // As in LocalPriceCondOrderModel.
    qint32 firingRef = 0;
    qint32 firingDay = 0;
    // Why the engine holds the order back (paused, or refused and waiting
    // again), as its row shows it; empty otherwise. Stored, so a start
    // shows it again.
    QString memo;
};

Q_DECLARE_METATYPE(LocalTimeCondOrderModel)
