/*
 * Binds the fields of a user's broker server to the columns of its table.
 */
#include "db/CustomBroker.h"

const SqlEntityMapping<CustomBroker> &CustomBroker::mapping()
{
    // Each column is tied to its member by pointer, so the order here need not follow the order in
    // the class.
    static const SqlEntityMapping<CustomBroker> mapping =
        SqlEntityMapping<CustomBroker>(QStringLiteral("CustomBroker"))
            .autoIncrementId("id", &CustomBroker::id)
            .column("broker_cd", &CustomBroker::broker_cd)
            .column("broker_name", &CustomBroker::broker_name)
            .column("server_type", &CustomBroker::server_type)
            .column("trade_address", &CustomBroker::trade_address)
            .column("custom_flag", &CustomBroker::custom_flag)
            .column("broker_tab", &CustomBroker::broker_tab);
    return mapping;
}
