#pragma once

#include <QString>

#include <vector>

// The two ways the database keeps the trader's deletion of a conditional
// order from being stored: it refuses to mark the row deleted, or the table
// cannot be read. The statements that break and mend the table (of the
// engine's orders), and why the trader is told the order stays.
struct DeletionRefusal
{
    const char *name;
    QString breaks;
    QString mends;
    QString why;
};

inline std::vector<DeletionRefusal> deletionRefusals(const QString &table)
{
    return {
        {"a write refused",
         QStringLiteral("create trigger refuseDeletion before update on %1 when new.ISVALID = 0 "
                        "begin select raise(abort, 'refused'); end;")
             .arg(table),
         QStringLiteral("drop trigger refuseDeletion;"), QStringLiteral("未能写入本地数据库，条件单未删除")},
        {"the table unreadable", QStringLiteral("alter table %1 rename to %1Away;").arg(table),
         QStringLiteral("alter table %1Away rename to %1;").arg(table), QStringLiteral("未能读取本地数据库，条件单未删除")},
    };
}
