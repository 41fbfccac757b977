#pragma once

#include <QMetaType>
#include <QString>

// One grid order; mirrors a row of table LocalGridCond except isStart.
class GridCondModel
{
public:
    // The grid as one log line.
    QString toString() const;

    qint32 id = 0;
    // Trade id of the account.
    QString accountId;
    QString accountName;
    QString instrumentid;
    // Price the grid steps from: 0 the fill price, 1 the order price.
    qint32 triggerPriceType = 0;
    bool isAllTraded = false;
    bool isNowOrder = false;
    // Parameter of the long side.
    qint32 buyParam = 0;
    // Parameter of the short side.
    qint32 sellParam = 0;
    // Number of cycles; 0 means unlimited.
    qint32 cycleNum = 0;
    // Not stored: the grid is running.
    bool isStart = false;
};

Q_DECLARE_METATYPE(GridCondModel)
