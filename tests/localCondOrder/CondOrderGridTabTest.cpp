#include "localCondOrder/CondOrderGridTab.h"

#include "CondOrderDialogFixture.h"
#include "db/ShortBusyWait.h"
#include "db/SqliteFile.h"
#include "db/UnreadableTable.h"
#include "localCondOrder/CondOrderListBoxes.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>
#include <QWidget>

#include <memory>

namespace {

using CondOrderGridTabTest = CondOrderDialogTest;

// A grid of account 7 on rb2405.
GridCondModel gridOfAccount7()
{
    GridCondModel grid;
    grid.accountId = QStringLiteral("7");
    grid.accountName = QStringLiteral("acc7");
    grid.instrumentid = QStringLiteral("rb2405");
    return grid;
}

} // namespace

// Grids the database refused at the start: the grid tab shows a row
// "未加载" with why beside it, which is no grid (it cannot be chosen), and
// the stored grids in its place once they read.
TEST_F(CondOrderGridTabTest, GridsNotReadShowARowNotLoadedUntilTheyRead)
{
    ASSERT_TRUE(grid->addGridCondInfo(gridOfAccount7()));

    LocalGridCondManager::Services given;
    given.traderData = &traders;
    given.tradeEngine = &tradeEngine;
    given.instruments = &instruments;
    given.products = &products;
    given.storeRetry = {10, 50};
    LocalGridCondManager unread(given);
    auto missing = std::make_unique<UnreadableTable>(databasePath(), QStringLiteral("LocalGridCond"),
                                                     UnreadableTable::Renamed);
    unread.init();
    settleStore();
    ASSERT_TRUE(unread.storedGridsUnread());

    QWidget list;
    QTableWidget table(&list);
    const CondOrderDialogServices dialogs = services();
    CondOrderListBoxes boxes(&list, dialogs, [](QWidget *, const QString &, const QString &) { return true; });
    CondOrderGridTab tab(&table, unread, boxes);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("未加载"));
    EXPECT_EQ(table.item(0, 1)->text(), QStringLiteral("已保存的网格单未能从本地数据库读出，暂未加载"));
    EXPECT_FALSE(table.item(0, 0)->flags() & Qt::ItemIsSelectable);

    // The tries read it once it is back.
    missing.reset();
    ASSERT_TRUE(waitFor([&] { return table.rowCount() == 1 && table.item(0, 1)->text() == QStringLiteral("acc7"); }));
    EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("停止"));
    traders.removeSingleAccountListener(&unread);
}

// A deletion the held database refused keeps the row and says what held it.
TEST_F(CondOrderGridTabTest, ADeletionTheHeldDatabaseRefusedSaysWhatHeldIt)
{
    ASSERT_TRUE(grid->addGridCondInfo(gridOfAccount7()));
    QWidget list;
    QTableWidget table(&list);
    const CondOrderDialogServices dialogs = services();
    CondOrderListBoxes boxes(&list, dialogs, [](QWidget *, const QString &, const QString &) { return true; });
    CondOrderGridTab tab(&table, *grid, boxes);
    emit grid->signalInitTableWidget(grid->gridConds());
    ASSERT_EQ(table.rowCount(), 1);

    ShortBusyWait shortWait;
    SqliteFile holder(databasePath());
    ASSERT_EQ(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    table.selectRow(0);
    list.findChild<QMenu *>(QStringLiteral("gridCondMenu"))->actions().at(3)->trigger();
    settleStore();
    EXPECT_EQ(messages, QStringList{QStringLiteral("错误|网格单删除失败！本地数据库正被其他程序占用，请关闭占用它的程序后重试")});
    EXPECT_EQ(table.rowCount(), 1);
    ASSERT_EQ(holder.exec(QStringLiteral("ROLLBACK")), QString());
}
