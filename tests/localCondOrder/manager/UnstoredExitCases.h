#pragma once

#include "db/UnreadableTable.h"
#include "localCondOrder/manager/UnreadableNotes.h"

#include <QString>

#include <optional>
#include <vector>

// A close goes out while the database refuses every write, and the broker
// takes it. The database takes writes again before the exit, or refuses
// them until the exit; and the start after the exit may be one that cannot
// read the order table, or the engine's notes file, which a start that
// reads them follows.
struct UnstoredExitCase
{
    const char *name;
    bool writableBeforeExit;
    // How the table cannot be read at a start between.
    std::optional<UnreadableTable::How> unreadable;
    // What stands in the notes file's place at a start between, which
    // cannot read it.
    std::optional<PlantedPath::What> notesUnreadable;

    // Whether there is a start between that cannot read.
    bool unreadStart() const { return unreadable || notesUnreadable; }
    // What the trader is told at that start, of the engine's orders (as
    // "价格条件单") and its notes file.
    QString toldAtUnreadStart(const QString &engine, const QString &notesPath) const
    {
        if (notesUnreadable)
            return QStringLiteral("%1的触发记录文件%2未能读取，其中可能记有上次运行中已触发而状态未能写入本地数据库的%1："
                                  "已保存的%1本次均未加载，不会触发；该文件未作改动，请检查该文件后重新启动程序")
                .arg(engine, notesPath);
        return QStringLiteral("%1未能从本地数据库读出：已保存的%1暂未加载，不会触发；程序将定时重新读取，读出后即加载，"
                              "无需重新启动程序；读出前不能新增、修改或删除%1")
            .arg(engine);
    }
};

inline std::vector<UnstoredExitCase> unstoredExitCases()
{
    return {
        {"writable before the exit", true, std::nullopt, std::nullopt},
        {"refusing until the exit", false, std::nullopt, std::nullopt},
        {"refusing until the exit, the table renamed at the next start", false, UnreadableTable::Renamed,
         std::nullopt},
        {"refusing until the exit, the table locked at the next start", false,
         UnreadableTable::LockedByAnotherConnection, std::nullopt},
        {"refusing until the exit, a folder in the notes file's place at the next start", false, std::nullopt,
         PlantedPath::Folder},
        {"refusing until the exit, the notes file a link to nothing at the next start", false, std::nullopt,
         PlantedPath::DanglingLink},
    };
}

// Makes what the case's start between cannot read unreadable while it
// exists: the engine's table of the database, or its notes file.
class UnreadAtStart
{
public:
    UnreadAtStart(const UnstoredExitCase &c, const QString &databasePath, const QString &table,
                  const QString &notesPath)
    {
        if (c.unreadable)
            m_table.emplace(databasePath, table, *c.unreadable);
        else if (c.notesUnreadable)
            m_notes.emplace(notesPath, *c.notesUnreadable);
    }

private:
    std::optional<UnreadableTable> m_table;
    std::optional<UnreadableNotes> m_notes;
};
