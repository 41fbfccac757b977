#include "form/trade/panel/PositionPanelWidget.h"

#include "form/trade/panel/PositionColumnOrder.h"

#include "TradePanelTestServices.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

LOCInvestorPositionModel held(const QString &tradeId, const QString &instrument, int volume)
{
    LOCInvestorPositionModel p;
    p.accountId = tradeId;
    p.accountName = "acc" + tradeId;
    p.instrumentId = instrument;
    p.direction = LOCTradeDirectionType_Buy;
    p.position = volume;
    p.yesterdayVolume = volume;
    p.openAveragePrice = 3800;
    p.lastPrice = 3900;
    return p;
}

TEST(PositionColumnOrderTest, RebuiltRowsKeepTheShownOrderAndNewRowsFollow)
{
    const auto row = [](const char *tradeId, const char *instrument, char direction) {
        PositionTableData r;
        r.position = held(tradeId, instrument, 1);
        r.position.direction = LOCTradeDirectionType(direction);
        PositionAccountItem item;
        item.tradeId = tradeId;
        r.accounts = {item};
        return r;
    };
    const QList<PositionTableData> shown = {row("2", "m", '0'), row("1", "a", '1'), row("1", "a", '0')};
    QList<PositionTableData> rebuilt = {row("1", "a", '0'), row("3", "z", '0'), row("1", "a", '1'),
                                        row("1", "b", '0'), row("2", "m", '0')};
    PositionColumnOrder::keepShownOrder(rebuilt, shown);
    QStringList order;
    for (const PositionTableData &r : rebuilt)
        order.append(r.position.accountId + r.position.instrumentId + QChar(char(r.position.direction)));
    EXPECT_EQ(order, (QStringList{"2m0", "1a1", "1a0", "3z0", "1b0"}));
}

// Rows and actions of the position panel as the trader drives them: header
// clicks, the mode buttons, the close buttons and the row menu.
class PositionPanelSortingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.services.reference = [](const QString &id) -> std::optional<PositionTableBuilder::Reference> {
            const QHash<QString, QString> names = {{"rb2405", "螺纹钢"}, {"m2405", "豆粕"}, {"au2406", "黄金"}};
            if (!names.contains(id))
                return std::nullopt;
            PositionTableBuilder::Reference ref;
            ref.instrument.instrumentID = id;
            ref.instrument.expireDate = "0";
            ref.product.productID = id.left(id.size() - 4);
            ref.product.name = names.value(id);
            ref.product.exchange = "SHFE";
            return ref;
        };
        t.services.quote = TradePanelTestServices::fixedQuote(3900, 3901);
        t.services.manualStopLossDialog = [this](QWidget *, const LOCInvestorPositionModel &p) {
            stopLoss.append(p.accountId + " " + p.instrumentId);
        };
        t.add(1, "acc1", TraderStatus_Normal);
        t.add(2, "acc2", TraderStatus_Normal);
        panel = std::make_unique<PositionPanelWidget>(nullptr, t.services);
        // Every column in view, each header to click.
        panel->resize(2400, 400);
        panel->show();
    }

    // The accounts' books hold the positions, and the panel is handed them.
    void load(const QList<LOCInvestorPositionModel> &positions, int rows)
    {
        for (const LOCInvestorPositionModel &p : positions)
            t.traderData.slotLOCTraderPositionInit(p.accountId, {p});
        panel->updatePositions(positions, TraderDataManagerTypes::PositionChangeType_Init);
        ASSERT_TRUE(waitFor([&] { return panel->rows().size() == rows && !panel->refreshPending(); }));
    }

    static void clickHeader(QTableWidget *table, int section)
    {
        QHeaderView *header = table->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // "instrument/account" of each shown row, top down.
    QStringList shown() const
    {
        QStringList out;
        for (int r = 0; r < panel->dataTable()->rowCount(); ++r) {
            out.append(panel->dataTable()->item(r, 1)->text() + "/" + panel->dataTable()->item(r, 20)->text());
        }
        return out;
    }

    TradePanelTestServices t;
    std::unique_ptr<PositionPanelWidget> panel;
    QStringList stopLoss;
};

TEST_F(PositionPanelSortingTest, HeaderClicksOrderRowsStablyAndKeepOneIndicator)
{
    load({held("1", "au2406", 2), held("2", "rb2405", 5), held("1", "m2405", 2), held("2", "au2406", 1)}, 4);
    // Never sorted by itself.
    EXPECT_EQ(panel->sortColumn(), -1);
    EXPECT_EQ(shown(), (QStringList{"au2406/acc1", "rb2405/acc2", "m2405/acc1", "au2406/acc2"}));

    QHeaderView *main = panel->dataTable()->horizontalHeader();
    QHeaderView *frozen = panel->frozenTable()->horizontalHeader();
    struct Click {
        bool frozen;
        int section;
        int column;
        Qt::SortOrder order;
        QStringList rows;
    } clicks[] = {
        // "持仓" ascending; equal volumes keep the build order.
        {false, 4, 4, Qt::AscendingOrder, {"au2406/acc2", "au2406/acc1", "m2405/acc1", "rb2405/acc2"}},
        // Again: descending; the tie keeps the previous order.
        {false, 4, 4, Qt::DescendingOrder, {"rb2405/acc2", "au2406/acc1", "m2405/acc1", "au2406/acc2"}},
        // Another column starts ascending.
        {false, 5, 5, Qt::AscendingOrder, {"au2406/acc2", "au2406/acc1", "m2405/acc1", "rb2405/acc2"}},
        // The frozen "品种" orders by product name in UTF-16 units: 螺 < 豆 < 黄.
        {true, 0, 0, Qt::AscendingOrder, {"rb2405/acc2", "m2405/acc1", "au2406/acc2", "au2406/acc1"}},
        {true, 0, 0, Qt::DescendingOrder, {"au2406/acc2", "au2406/acc1", "m2405/acc1", "rb2405/acc2"}},
        {false, 20, 20, Qt::AscendingOrder, {"au2406/acc1", "m2405/acc1", "au2406/acc2", "rb2405/acc2"}},
    };
    for (const Click &c : clicks) {
        clickHeader(c.frozen ? panel->frozenTable() : panel->dataTable(), c.section);
        // A click sorts at once, without waiting for a timer.
        EXPECT_EQ(panel->sortColumn(), c.column);
        EXPECT_EQ(panel->sortOrder(), c.order);
        EXPECT_EQ(shown(), c.rows) << c.section << " " << c.order;
        EXPECT_EQ(main->isSortIndicatorShown(), !c.frozen);
        EXPECT_EQ(frozen->isSortIndicatorShown(), c.frozen);
    }

    // A position update rebuilds the rows; the order holds, ties included.
    LOCInvestorPositionModel changed = held("2", "au2406", 1);
    changed.positionProfitByTrade = 50;
    panel->updatePositions({changed}, TraderDataManagerTypes::PositionChangeType_Update);
    ASSERT_TRUE(waitFor([&] { return !panel->refreshPending(); }));
    EXPECT_EQ(shown(), clicks[5].rows);
    // No account has equity: every "资金占比" is no number and the order holds.
    clickHeader(panel->dataTable(), 13);
    EXPECT_EQ(panel->sortColumn(), 13);
    EXPECT_EQ(shown(), clicks[5].rows);

    // The row menu's stop-loss takes the position shown in the selected row.
    panel->dataTable()->selectRow(2);
    panel->showManualStopLossDialog();
    EXPECT_EQ(stopLoss, QStringList{"2 au2406"});
    panel->dataTable()->clearSelection();
    panel->showManualStopLossDialog();
    EXPECT_EQ(stopLoss.size(), 1);
}

TEST_F(PositionPanelSortingTest, MergedRowsSortByJoinedNamesAndSelectOnce)
{
    load({held("2", "au2406", 4), held("1", "m2405", 1), held("2", "m2405", 3), held("1", "rb2405", 2)}, 4);
    // The button of the current mode does nothing.
    panel->findChild<QRadioButton *>("radioButtonSeparate")->click();
    EXPECT_FALSE(panel->refreshPending());
    panel->findChild<QRadioButton *>("radioButtonCombine")->click();
    EXPECT_TRUE(panel->refreshPending());
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 3 && !panel->refreshPending(); }));
    EXPECT_EQ(shown(), (QStringList{"au2406/acc2", "m2405/acc1,acc2", "rb2405/acc1"}));

    // Two accounts sort right after their first account alone.
    clickHeader(panel->dataTable(), 20);
    EXPECT_EQ(shown(), (QStringList{"rb2405/acc1", "m2405/acc1,acc2", "au2406/acc2"}));
    clickHeader(panel->dataTable(), 20);
    EXPECT_EQ(shown(), (QStringList{"au2406/acc2", "m2405/acc1,acc2", "rb2405/acc1"}));

    QSignalSpy account(panel.get(), &PositionPanelWidget::NeedSelectACC);
    panel->dataTable()->setCurrentCell(1, 4);
    ASSERT_EQ(account.size(), 1);
    EXPECT_EQ(account.value(0).value(0).toString(), "acc1,acc2");
    EXPECT_EQ(panel->dataTable()->currentColumn(), 4);
    EXPECT_EQ(panel->frozenTable()->currentRow(), 1);
    // The frozen column leads the main table to its row.
    panel->frozenTable()->setCurrentCell(2, 0);
    EXPECT_EQ(panel->dataTable()->currentRow(), 2);
    EXPECT_EQ(account.size(), 2);

    QSignalSpy instrument(panel.get(), &PositionPanelWidget::NeedSelectedInstrament);
    emit panel->frozenTable()->cellDoubleClicked(1, 0);
    ASSERT_EQ(instrument.size(), 1);
    EXPECT_EQ(instrument.value(0).value(0).toString(), "m2405");
    EXPECT_EQ(instrument.value(0).value(1).toInt(), 4);

    // Back to detail rows, one per account position.
    panel->findChild<QRadioButton *>("radioButtonSeparate")->click();
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 4 && !panel->refreshPending(); }));
    EXPECT_FALSE(panel->mergedMode());
    // Still sorted by "账号" descending, ties in build order.
    EXPECT_EQ(shown(), (QStringList{"au2406/acc2", "m2405/acc2", "m2405/acc1", "rb2405/acc1"}));
}

TEST_F(PositionPanelSortingTest, PercentButtonsCloseEachAccountsShare)
{
    load({held("1", "rb2405", 3), held("2", "rb2405", 7)}, 2);
    panel->findChild<QRadioButton *>("radioButtonCombine")->click();
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1 && !panel->refreshPending(); }));
    struct Case {
        const char *button;
        QStringList orders;
    } cases[] = {
        {"btnClose33", {"1 账号acc1开始平仓单。rb2405 卖 平仓 3900 1", "1 账号acc2开始平仓单。rb2405 卖 平仓 3900 3"}},
        {"btnClose50", {"1 账号acc1开始平仓单。rb2405 卖 平仓 3900 2", "1 账号acc2开始平仓单。rb2405 卖 平仓 3900 4"}},
        {"btnClose100", {"1 账号acc1开始平仓单。rb2405 卖 平仓 3900 3", "1 账号acc2开始平仓单。rb2405 卖 平仓 3900 7"}},
    };
    panel->dataTable()->setCurrentCell(0, 1);
    for (const Case &c : cases) {
        t.logs.clear();
        t.asked.clear();
        panel->findChild<QPushButton *>(c.button)->click();
        EXPECT_EQ(t.asked, QStringList{"确认平仓"}) << c.button;
        EXPECT_EQ(t.logs.filter("开始平"), c.orders) << c.button;
    }
    // Declined: nothing goes out.
    t.logs.clear();
    t.answer = false;
    panel->findChild<QPushButton *>("btnClose50")->click();
    EXPECT_TRUE(t.logs.filter("开始平").isEmpty());
}

// Rows that move between the selection and the click (a sort, a rebuild)
// leave the close on the position the trader selected, not on the one now at
// the selected index, and the current row follows it.
TEST_F(PositionPanelSortingTest, PercentCloseTakesTheSelectedPositionAfterTheRowsMove)
{
    load({held("1", "rb2405", 3), held("2", "m2405", 5)}, 2);
    ASSERT_EQ(shown(), (QStringList{"rb2405/acc1", "m2405/acc2"}));
    QTableWidget *table = panel->dataTable();
    const QRect cell = table->visualItemRect(table->item(1, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(table->currentRow(), 1);

    // "持仓" ascending, then descending: the larger position moves up.
    clickHeader(table, 4);
    clickHeader(table, 4);
    ASSERT_EQ(shown(), (QStringList{"m2405/acc2", "rb2405/acc1"}));
    EXPECT_EQ(table->currentRow(), 0);

    panel->findChild<QPushButton *>("btnClose50")->click();
    EXPECT_EQ(t.logs.filter("开始平"), QStringList{"1 账号acc2开始平仓单。m2405 卖 平仓 3900 3"});

    // Gone from the book: nothing is closed in its place.
    t.logs.clear();
    t.messages.clear();
    panel->removeAccountRows("2");
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1 && !panel->refreshPending(); }));
    EXPECT_EQ(table->currentRow(), -1);
    panel->findChild<QPushButton *>("btnClose50")->click();
    EXPECT_EQ(t.messages, QStringList{"无法平仓|当前未选中持仓"});
    EXPECT_TRUE(t.logs.filter("开始平").isEmpty());
}

} // namespace
