#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// One grid order (one GridCondModel without its running flag). A row of the table LocalGridCond.
class LocalGridCond
{
public:
    LocalGridCond() = default;
    LocalGridCond(const LocalGridCond &other) = default;
    LocalGridCond &operator=(const LocalGridCond &other) = default;
    virtual ~LocalGridCond() = default;

    static const SqlEntityMapping<LocalGridCond> &mapping();

    int id = 0;
    QString accountId;
    QString accountName;
    QString instrumentid;
    int triggerPriceType = 0;
    bool isAllTraded = false;
    bool isNowOrder = false;
    int buyParam = 0;
    int sellParam = 0;
    int cycleNum = 0;
};
