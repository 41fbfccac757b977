/*
 * Maps the row that holds the database's name, and makes and checks such names.
 */
#include "db/DatabaseIdentity.h"

#include <QUuid>

const SqlEntityMapping<DatabaseIdentity> &DatabaseIdentity::mapping()
{
    static const SqlEntityMapping<DatabaseIdentity> mapping =
        SqlEntityMapping<DatabaseIdentity>(QStringLiteral("DatabaseIdentity"))
            .key("id", &DatabaseIdentity::id)
            .column("identity", &DatabaseIdentity::identity);
    return mapping;
}

bool DatabaseIdentity::isName(const QString &text)
{
    // The length rules out the form with braces; writing the parsed UUID back must then give the
    // same text, in which upper-case digits are accepted too.
    return text.size() == 36 && !QUuid(text).isNull() && QUuid(text).toString(QUuid::WithoutBraces) == text.toLower();
}

QString DatabaseIdentity::made()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
