/*
 * Binds the automatic stop settings to the columns of their table.
 */
#include "db/LocalAutoStopLoss.h"

const SqlEntityMapping<LocalAutoStopLoss> &LocalAutoStopLoss::mapping()
{
    // The static is built on the first call and lives on, so callers may keep the reference.
    // detailJson is bound as plain text: its content is neither parsed nor checked here.
    static const SqlEntityMapping<LocalAutoStopLoss> mapping =
        SqlEntityMapping<LocalAutoStopLoss>(QStringLiteral("LocalAutoStopLoss"))
            .autoIncrementId("id", &LocalAutoStopLoss::id)
            .column("stopPriceType", &LocalAutoStopLoss::stopPriceType)
            .column("orderPriceType", &LocalAutoStopLoss::orderPriceType)
            .column("orderUdTick", &LocalAutoStopLoss::orderUdTick)
            .column("needCancelOrder", &LocalAutoStopLoss::needCancelOrder)
            .column("udTickType", &LocalAutoStopLoss::udTickType)
            .column("detailJson", &LocalAutoStopLoss::detailJson);
    return mapping;
}
