#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// The database's own name: a random text stored once in the file, in the
// one row (id 1) of the table DatabaseIdentity. A file kept beside the
// database names it, so that a file outliving its database (deleted,
// replaced, or the file of another data folder) is known as another's. A
// copy of the file keeps the name: a database restored from a copy of
// itself is not told apart.
class DatabaseIdentity
{
public:
    static const SqlEntityMapping<DatabaseIdentity> &mapping();

    // Whether the text is a name as this class makes them (a UUID without
    // braces): a row changed by hand into anything else names nothing.
    static bool isName(const QString &text);
    // A new name.
    static QString made();

    int id = 0;
    QString identity;
};
