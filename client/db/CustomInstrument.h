#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// One instrument of the user's watch list. A row of the table CustomInstrument.
class CustomInstrument
{
public:
    CustomInstrument() = default;
    CustomInstrument(const CustomInstrument &other) = default;
    CustomInstrument &operator=(const CustomInstrument &other) = default;
    virtual ~CustomInstrument() = default;

    static const SqlEntityMapping<CustomInstrument> &mapping();

    QString instrumentid;
};
