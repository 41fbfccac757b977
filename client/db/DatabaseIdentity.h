#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// The database's own name: a random text stored once in the file, in the
// one row (id 1) of the table DatabaseIdentity. A file kept beside the
// database names it, so that a file outliving its database (deleted,
// replaced or restored from a copy of another) is known as another's.
class DatabaseIdentity
{
public:
    static const SqlEntityMapping<DatabaseIdentity> &mapping();

    int id = 0;
    QString identity;
};
