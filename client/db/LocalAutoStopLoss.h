#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// The automatic stop-loss and take-profit settings: one row, id 1. Only detailJson carries the
// settings; the other columns are written as 0. A row of the table LocalAutoStopLoss.
class LocalAutoStopLoss
{
public:
    LocalAutoStopLoss() = default;
    LocalAutoStopLoss(const LocalAutoStopLoss &other) = default;
    LocalAutoStopLoss &operator=(const LocalAutoStopLoss &other) = default;
    virtual ~LocalAutoStopLoss() = default;

    static const SqlEntityMapping<LocalAutoStopLoss> &mapping();

    int id = 0;
    int stopPriceType = 0;
    int orderPriceType = 0;
    int orderUdTick = 0;
    bool needCancelOrder = false;
    int udTickType = 0;
    QString detailJson;
};
