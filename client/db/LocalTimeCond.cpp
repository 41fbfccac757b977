/*
 * Ties the members of LocalTimeCond to the columns of its table; SqlDao builds its statements for
 * the table and reads its rows back through this one object.
 */
#include "db/LocalTimeCond.h"

const SqlEntityMapping<LocalTimeCond> &LocalTimeCond::mapping()
{
    // Built once, at the first call. Since createTable leaves an existing table alone, a column
    // added or renamed here does not appear in a file that already has the table, and statements
    // naming it fail there. No column gives a null value of its own, so a NULL reads as 0, 0.0 or
    // an empty text.
    static const SqlEntityMapping<LocalTimeCond> mapping =
        SqlEntityMapping<LocalTimeCond>(QStringLiteral("LocalTimeCond"))
            .autoIncrementId("id", &LocalTimeCond::id)
            .column("ORDERID", &LocalTimeCond::ORDERID)
            .column("CONDORDERSTATE", &LocalTimeCond::CONDORDERSTATE)
            .column("ACCOUNTID", &LocalTimeCond::ACCOUNTID)
            .column("ACCOUNTNAME", &LocalTimeCond::ACCOUNTNAME)
            .column("VALIDTYPE", &LocalTimeCond::VALIDTYPE)
            .column("TRADINGDAY", &LocalTimeCond::TRADINGDAY)
            .column("INSTRUMENTID", &LocalTimeCond::INSTRUMENTID)
            .column("DIRECTION", &LocalTimeCond::DIRECTION)
            .column("OFFSET", &LocalTimeCond::OFFSET)
            .column("ORDERCOUNT", &LocalTimeCond::ORDERCOUNT)
            .column("CREATIONTIME", &LocalTimeCond::CREATIONTIME)
            .column("ISVALID", &LocalTimeCond::ISVALID)
            .column("ORDERPRICETYPE", &LocalTimeCond::ORDERPRICETYPE)
            .column("ORDERPRICE", &LocalTimeCond::ORDERPRICE)
            .column("TIME", &LocalTimeCond::TIME)
            .column("HEDGETYPE", &LocalTimeCond::HEDGETYPE)
            .column("firingRef", &LocalTimeCond::firingRef)
            .column("firingDay", &LocalTimeCond::firingDay)
            .column("memo", &LocalTimeCond::memo);
    return mapping;
}
