#include "localCondOrder/CondOrderGridTab.h"

#include "CondOrderDialogFixture.h"
#include "db/UnreadableTable.h"
#include "localCondOrder/CondOrderListBoxes.h"
#include "support/WaitFor.h"

#include <QTableWidget>
#include <QWidget>

#include <memory>

namespace {

using CondOrderGridTabTest = CondOrderDialogTest;

} // namespace

// Grids the database refused at the start: the grid tab shows a row
// "未加载" with why beside it, which is no grid (it cannot be chosen), and
// the stored grids in its place once they read.
TEST_F(CondOrderGridTabTest, GridsNotReadShowARowNotLoadedUntilTheyRead)
{
    GridCondModel stored;
    stored.accountId = QStringLiteral("7");
    stored.accountName = QStringLiteral("acc7");
    stored.instrumentid = QStringLiteral("rb2405");
    ASSERT_TRUE(grid->addGridCondInfo(stored));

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
