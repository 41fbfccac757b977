/*
 * Maps a watch-list entry to its table, keyed by the instrument id itself instead of a counted
 * number.
 */
#include "db/CustomInstrument.h"

const SqlEntityMapping<CustomInstrument> &CustomInstrument::mapping()
{
    static const SqlEntityMapping<CustomInstrument> mapping =
        SqlEntityMapping<CustomInstrument>(QStringLiteral("CustomInstrument"))
            .key("instrumentid", &CustomInstrument::instrumentid);
    return mapping;
}
