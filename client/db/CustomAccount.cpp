/*
 * Binds the fields of a stored account to the columns of its table.
 */
#include "db/CustomAccount.h"

const SqlEntityMapping<CustomAccount> &CustomAccount::mapping()
{
    // Built once, on the first call, and shared by all later ones. account_password and auth_code
    // are bound like any other text, so they must already be enciphered when a row is written.
    static const SqlEntityMapping<CustomAccount> mapping =
        SqlEntityMapping<CustomAccount>(QStringLiteral("CustomAccount"))
            .autoIncrementId("id", &CustomAccount::id)
            .column("main_accname", &CustomAccount::main_accname)
            .column("broker_id", &CustomAccount::broker_id)
            .column("account_name", &CustomAccount::account_name)
            .column("account_password", &CustomAccount::account_password)
            .column("appid", &CustomAccount::appid)
            .column("auth_code", &CustomAccount::auth_code)
            .column("product_info", &CustomAccount::product_info)
            .column("memo", &CustomAccount::memo)
            .column("ratio", &CustomAccount::ratio)
            .column("selected", &CustomAccount::selected);
    return mapping;
}
