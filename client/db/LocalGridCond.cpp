/*
 * Ties the fields of a grid order to the columns of its table; LocalDBSchema reads the same
 * registration, so a column added here is also added to existing files by a schema update.
 */
#include "db/LocalGridCond.h"

const SqlEntityMapping<LocalGridCond> &LocalGridCond::mapping()
{
    // Built on the first call and shared by later ones.
    static const SqlEntityMapping<LocalGridCond> mapping =
        SqlEntityMapping<LocalGridCond>(QStringLiteral("LocalGridCond"))
            .autoIncrementId("id", &LocalGridCond::id)
            .column("accountId", &LocalGridCond::accountId)
            .column("accountName", &LocalGridCond::accountName)
            .column("instrumentid", &LocalGridCond::instrumentid)
            .column("triggerPriceType", &LocalGridCond::triggerPriceType)
            .column("isAllTraded", &LocalGridCond::isAllTraded)
            .column("isNowOrder", &LocalGridCond::isNowOrder)
            .column("buyParam", &LocalGridCond::buyParam)
            .column("sellParam", &LocalGridCond::sellParam)
            .column("cycleNum", &LocalGridCond::cycleNum);
    return mapping;
}
