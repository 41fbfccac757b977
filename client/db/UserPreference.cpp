/*
 * Binds the fields of a settings row to the table's columns of the same names, with id as the
 * auto-increment key. The mapping is built at the first call, and later calls share that one
 * object.
 */
#include "db/UserPreference.h"

const SqlEntityMapping<UserPreference> &UserPreference::mapping()
{
    static const SqlEntityMapping<UserPreference> mapping =
        SqlEntityMapping<UserPreference>(QStringLiteral("UserPreference"))
            .autoIncrementId("id", &UserPreference::id)
            .column("code1", &UserPreference::code1)
            .column("code2", &UserPreference::code2)
            .column("value1", &UserPreference::value1)
            .column("value2", &UserPreference::value2)
            .column("value3", &UserPreference::value3)
            .column("value4", &UserPreference::value4)
            .column("value5", &UserPreference::value5);
    return mapping;
}
