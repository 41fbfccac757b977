#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// One time-conditional order (mirrors LocalTimeCondOrderModel). A row of the table LocalTimeCond.
class LocalTimeCond
{
public:
    LocalTimeCond() = default;
    LocalTimeCond(const LocalTimeCond &other) = default;
    LocalTimeCond &operator=(const LocalTimeCond &other) = default;
    virtual ~LocalTimeCond() = default;

    static const SqlEntityMapping<LocalTimeCond> &mapping();

    int id = 0;
    QString ORDERID;
    int CONDORDERSTATE = 0;
    QString ACCOUNTID;
    QString ACCOUNTNAME;
    int VALIDTYPE = 0;
    int TRADINGDAY = 0;
    QString INSTRUMENTID;
    int DIRECTION = 0;
    int OFFSET = 0;
    int ORDERCOUNT = 0;
    QString CREATIONTIME;
    int ISVALID = 0;
    int ORDERPRICETYPE = 0;
    double ORDERPRICE = 0.0;
    // Time of day at which the order fires, "hh:mm:ss".
    QString TIME;
    int HEDGETYPE = 0;
    // As in LocalPriceCond.
    int firingRef = 0;
    int firingDay = 0;
    // As in LocalTimeCondOrderModel.
    QString memo;
};
