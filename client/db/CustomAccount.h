#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// A stored trading account (one AccountModel). A row of the table CustomAccount.
class CustomAccount
{
public:
    CustomAccount() = default;
    CustomAccount(const CustomAccount &other) = default;
    CustomAccount &operator=(const CustomAccount &other) = default;
    virtual ~CustomAccount() = default;

    static const SqlEntityMapping<CustomAccount> &mapping();

    int id = 0;
    QString main_accname;
    int broker_id = 0;
    QString account_name;
    // Enciphered by LocalDBManager before it is written; never logged.
    QString account_password;
    QString appid;
    // A secret like the password: enciphered the same way; never logged.
    QString auth_code;
    QString product_info;
    // "yyyyMM" of the last confirmed settlement statement.
    QString memo;
    double ratio = 1.0;
    bool selected = false;

    // Not a column: the stored password deciphered under no key, so
    // account_password is empty and the user must enter it again.
    bool password_unreadable = false;
};
