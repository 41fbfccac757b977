#pragma once

#include "model/InstrumentModel.h"
#include "model/ProductModel.h"
#include "model/StrategyStatus.h"
#include "model/strategyOrder.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTime>

// One algorithmic strategy: an order template, a strategy type and its
// parameters, and the run state. Lives in memory only.
class StrategyModel
{
public:
    qint64 id = 0;
    InstrumentModel instrument;
    ProductModel product;
    // The order the strategy works; its volume is the total volume.
    strategyOrder order;
    // "定时拆单", "随机冰山", "VWAP" or "TWAP"; selects the strategy class.
    QString strategyType;
    // The strategy's parameters joined by ";" as saved by its dialog.
    QString param;
    QString description;
    QTime createTime = QTime(0, 0);
    QTime startTime = QTime(0, 0);
    QTime stopTime = QTime(0, 0);
    // Run log shown by the list.
    QStringList logs;
    // Why the strategy stopped, as its log gives it; empty before its stop
    // and for a stop without a reason (the user's).
    QString stopReason;
    // A StrategyStatus value: -1 created, 0 running, 1 paused, 2 stopped, 3 finished.
    qint32 status = StrategyStatus_NotStarted;
    qint32 tradedVolume = 0;
};

Q_DECLARE_METATYPE(StrategyModel)
