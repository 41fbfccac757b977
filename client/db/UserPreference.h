#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// A numeric-coded settings row (the risk settings); numbers are kept as decimal text. A row of the
// table UserPreference.
class UserPreference
{
public:
    UserPreference() = default;
    UserPreference(const UserPreference &other) = default;
    UserPreference &operator=(const UserPreference &other) = default;
    virtual ~UserPreference() = default;

    static const SqlEntityMapping<UserPreference> &mapping();

    int id = 0;
    int code1 = 0;
    int code2 = 0;
    QString value1;
    QString value2;
    QString value3;
    QString value4;
    QString value5;
};
