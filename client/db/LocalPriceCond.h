#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// One price-conditional order (mirrors LocalPriceCondOrderModel). A row of the table
// LocalPriceCond.
class LocalPriceCond
{
public:
    // Marks a price that is not set.
    static constexpr double unsetPrice = -1e9;

    LocalPriceCond() = default;
    LocalPriceCond(const LocalPriceCond &other) = default;
    LocalPriceCond &operator=(const LocalPriceCond &other) = default;
    virtual ~LocalPriceCond() = default;

    static const SqlEntityMapping<LocalPriceCond> &mapping();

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
    int CONDORDERPRICETYPE = 0;
    int SUMCOND = 0;
    int COMPARECOND = 0;
    double BASEPRICECOND = 0.0;
    int HEDGETYPE = 0;
    int isStopLossProfit = 0;
    // Rows of files older than this column hold NULL: read as unset.
    double maxPrice = unsetPrice;
    // unsetPrice: no moving stop. NULL (older files) reads as unset, not as a
    // moving stop of distance 0.
    double moveStopLossPrice = unsetPrice;
    // QUuid::toString() text of the stop pair.
    QString stopLossProfitOrderID;
    int priceTick = 0;
    // Order reference and trading day of the request a firing sent and
    // whose fate is not settled yet; 0 (or NULL in older files) for none.
    int firingRef = 0;
    int firingDay = 0;
};
