#include "db/DatabaseIdentity.h"

const SqlEntityMapping<DatabaseIdentity> &DatabaseIdentity::mapping()
{
    static const SqlEntityMapping<DatabaseIdentity> mapping =
        SqlEntityMapping<DatabaseIdentity>(QStringLiteral("DatabaseIdentity"))
            .key("id", &DatabaseIdentity::id)
            .column("identity", &DatabaseIdentity::identity);
    return mapping;
}
