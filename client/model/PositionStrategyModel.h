#pragma once

#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeModel.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QTime>

// One position roll-over: closing a position in one instrument and opening it
// in another, possibly at another account. Lives in memory only.
class PositionStrategyModel
{
public:
    // Average price and slippage not yet known; shown as "--".
    static constexpr double unknownAverage = -1e7;

    qint32 id = 0;
    // Trade id of the account that closes.
    QString closeTradeId;
    QString closeAccountName;
    QString closeInstrumentId;
    LOCTradeHedgeType closeHedge = LOCTradeHedgeType_Speculation;
    // Trade id of the account that opens.
    QString openTradeId;
    QString openAccountName;
    QString openInstrumentId;
    LOCTradeHedgeType openHedge = LOCTradeHedgeType_Speculation;
    // Direction of the position rolled: '0' long, '1' short.
    LOCTradeDirectionType direction = LOCTradeDirectionType(0);
    // Total volume to roll.
    qint32 volume = 0;
    // 0 direct roll, 1 roll by basis.
    qint32 rollType = 0;
    // The closed instrument's id sorts before the opened one's.
    bool nearToFar = false;
    // Basis of a basis roll, interval in seconds of a direct roll.
    double basisOrInterval = 0.0;
    // basisOrInterval truncated to an integer.
    qint32 basisOrIntervalInt = 0;
    qint32 maxVolumePerOrder = 0;
    // Ticks beyond the price when an order is chased.
    qint32 chaseOverTicks = 0;
    qint32 maxChaseCount = 0;
    QTime creationTime = QTime(0, 0);
    // Set only when the dialog's start time is ticked.
    QTime startTime = QTime(0, 0);
    // At exchanges whose closes name today's or yesterday's volume: first close
    // today's volume ('3') when set, otherwise yesterday's ('4').
    bool closeTodayFirst = false;
    // 0 not started, 1 running, 2 paused, 3 finished, 4 stopped.
    qint32 state = 0;
    // Volumes of the closing and opening orders still working.
    qint32 workingCloseVolume = 0;
    qint32 workingOpenVolume = 0;
    // Volume rolled so far.
    qint32 doneVolume = 0;
    // Last message of the roll-over.
    QString memo;
    double averagePrice = unknownAverage;
    double slippage = unknownAverage;
    QTime endTime = QTime(0, 0);
    // Decimals of the product's price tick, taken when the roll-over starts.
    qint32 tickDecimals = 2;
    // The roll-over's orders keyed by their order reference.
    QMap<qint32, LOCOrderModel> orders;
    // Fills of the roll-over's orders.
    QList<LOCTradeModel> fills;
};

Q_DECLARE_METATYPE(PositionStrategyModel)
