/*
 * Ties the fields of a price-conditional order to its table's columns, with a default for the two
 * prices where 0 would be a meaningful value. The same registration tells LocalDBSchema which
 * columns a file must have.
 */
#include "db/LocalPriceCond.h"

// Columns added to an older file hold NULL in its existing rows. For maxPrice and
// moveStopLossPrice the third argument makes that read as unsetPrice (-1e9); firingRef and
// firingDay pass none, and their NULL reads as 0, meaning no request is pending.
const SqlEntityMapping<LocalPriceCond> &LocalPriceCond::mapping()
{
    // Fields are bound by member pointer, not by position: priceTick is registered before
    // isStopLossProfit although the class declares it later.
    static const SqlEntityMapping<LocalPriceCond> mapping =
        SqlEntityMapping<LocalPriceCond>(QStringLiteral("LocalPriceCond"))
            .autoIncrementId("id", &LocalPriceCond::id)
            .column("ORDERID", &LocalPriceCond::ORDERID)
            .column("CONDORDERSTATE", &LocalPriceCond::CONDORDERSTATE)
            .column("ACCOUNTID", &LocalPriceCond::ACCOUNTID)
            .column("ACCOUNTNAME", &LocalPriceCond::ACCOUNTNAME)
            .column("VALIDTYPE", &LocalPriceCond::VALIDTYPE)
            .column("TRADINGDAY", &LocalPriceCond::TRADINGDAY)
            .column("INSTRUMENTID", &LocalPriceCond::INSTRUMENTID)
            .column("DIRECTION", &LocalPriceCond::DIRECTION)
            .column("OFFSET", &LocalPriceCond::OFFSET)
            .column("ORDERCOUNT", &LocalPriceCond::ORDERCOUNT)
            .column("CREATIONTIME", &LocalPriceCond::CREATIONTIME)
            .column("ISVALID", &LocalPriceCond::ISVALID)
            .column("ORDERPRICETYPE", &LocalPriceCond::ORDERPRICETYPE)
            .column("ORDERPRICE", &LocalPriceCond::ORDERPRICE)
            .column("CONDORDERPRICETYPE", &LocalPriceCond::CONDORDERPRICETYPE)
            .column("SUMCOND", &LocalPriceCond::SUMCOND)
            .column("COMPARECOND", &LocalPriceCond::COMPARECOND)
            .column("BASEPRICECOND", &LocalPriceCond::BASEPRICECOND)
            .column("HEDGETYPE", &LocalPriceCond::HEDGETYPE)
            .column("priceTick", &LocalPriceCond::priceTick)
            .column("isStopLossProfit", &LocalPriceCond::isStopLossProfit)
            .column("maxPrice", &LocalPriceCond::maxPrice, unsetPrice)
            .column("moveStopLossPrice", &LocalPriceCond::moveStopLossPrice, unsetPrice)
            .column("stopLossProfitOrderID", &LocalPriceCond::stopLossProfitOrderID)
            .column("firingRef", &LocalPriceCond::firingRef)
            .column("firingDay", &LocalPriceCond::firingDay);
    return mapping;
}
