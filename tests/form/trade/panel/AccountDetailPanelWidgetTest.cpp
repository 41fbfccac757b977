#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/AccountPanelActions.h"

#include "TradePanelTestServices.h"
#include "form/trade/panel/TradePanelTable.h"
#include "form/trade/CheckBoxTableHeaderView.h"
#include "support/ContextMenuClick.h"
#include "support/SelectedRowPaint.h"
#include "support/ModalDialog.h"
#include "support/WaitFor.h"
#include "support/WholeText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTest>

namespace {

class AccountDetailPanelWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.services.clock = [this] { return now; };
        t.services.userLoggedIn = [] { return true; };
        panel = std::make_unique<AccountDetailPanelWidget>(nullptr, t.services);
        panel->resize(900, 400);
        panel->show();
    }

    void load(QList<TraderDataManagerTypes::TraderData *> accounts, int mode = 2)
    {
        panel->setAccountList(accounts, mode);
        ASSERT_TRUE(waitFor([&] { return !panel->refreshPending() && panel->dataTable()->item(0, 1); }));
    }

    QTableWidgetItem *item(int row, int column) { return panel->dataTable()->item(row, column); }

    // A right click at that point of the table (rightClickMenu).
    QStringList rightClick(const QPoint &inViewport, const QString &choose = QString())
    {
        return rightClickMenu(panel->dataTable(), inViewport, choose);
    }

    QPoint cellCentre(int row, int column)
    {
        return panel->dataTable()->visualItemRect(item(row, column)).center();
    }

    TradePanelTestServices t;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(8, 55));
    std::unique_ptr<AccountDetailPanelWidget> panel;
};

// The colours of what is well (logged in, a loss) and of no figure.
const QColor kGreen = TradePanelTable::green;
const QColor kGrey = TradePanelTable::grey;

TEST_F(AccountDetailPanelWidgetTest, RowTextsAndColours)
{
    auto *a = t.add(1, "880001", TraderStatus_Normal);
    auto *b = t.add(2, "880002", TraderStatus_Disconnected);
    a->settlementUnconfirmed = true;
    a->tradingAccount.riskRatio = 0.35;
    a->tradingAccount.positionProfit = -12.5;
    a->tradingAccount.closeProfit = 1e8;
    b->tradingAccount.positionProfit = 0;
    b->tradingAccount.closeProfit = 3;
    a->account.ratio = 0.5;
    load({a, b});
    EXPECT_EQ(item(0, 4)->text(), "待确认核算");
    EXPECT_EQ(item(0, 4)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(item(1, 4)->text(), "已断开");
    EXPECT_EQ(item(0, 15)->text(), "35.00%");
    EXPECT_EQ(item(1, 15)->text(), "-%");
    EXPECT_EQ(item(0, 9)->text(), "-12.50");
    EXPECT_EQ(item(0, 9)->foreground().color(), kGreen);
    EXPECT_EQ(item(0, 11)->text(), "-");
    EXPECT_EQ(item(0, 11)->foreground().color(), kGrey);
    EXPECT_EQ(item(1, 9)->foreground().color(), kGrey);
    EXPECT_EQ(item(1, 11)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(item(0, 3)->text(), "0.5");
    EXPECT_FALSE(item(0, 3)->font().strikeOut());

    a->settlementUnconfirmed = false;
    panel->refreshAccountRow(a);
    EXPECT_EQ(item(0, 4)->text(), "正常");
    EXPECT_EQ(item(0, 4)->foreground().color(), kGreen);
}

TEST_F(AccountDetailPanelWidgetTest, ContextMenuByLoginModeAndState)
{
    auto *running = t.add(1, "880001", TraderStatus_Normal);
    auto *stopped = t.add(2, "880002", TraderStatus_ConnectError);
    running->settlementUnconfirmed = true;
    load({running, stopped});
    EXPECT_EQ(visibleMenuEntries(panel->menuForSelection()), QStringList{"新增账户"});
    panel->dataTable()->selectRow(0);
    EXPECT_EQ(visibleMenuEntries(panel->menuForSelection()),
              (QStringList{"确认核算单", "启动所有账户", "批量确认核算", "查询历史结算", "停止账户", "账户分析报告",
                           "新增账户", "修改倍率", "修改账户", "删除账户"}));
    panel->dataTable()->selectRow(1);
    EXPECT_EQ(visibleMenuEntries(panel->menuForSelection()),
              (QStringList{"启动所有账户", "批量确认核算", "启动账户", "新增账户", "修改倍率", "修改账户", "删除账户"}));
    load({stopped}, 1);
    panel->dataTable()->selectRow(0);
    EXPECT_EQ(panel->menuForSelection(), nullptr);
    load({running}, 1);
    panel->dataTable()->selectRow(0);
    EXPECT_EQ(visibleMenuEntries(panel->menuForSelection()), (QStringList{"账户分析报告", "查询历史结算"}));
}

// A right click, through the window system as the trader's mouse makes it,
// opens the menu of the row under it; below the rows it offers 新增账户
// alone, whatever row is selected, so that no account's action is one slip
// of the mouse away.
TEST_F(AccountDetailPanelWidgetTest, RightClickOffersTheMenuOfWhatIsUnderIt)
{
    auto *running = t.add(1, "880001", TraderStatus_Normal);
    auto *stopped = t.add(2, "880002", TraderStatus_ConnectError);
    running->settlementUnconfirmed = true;
    load({running, stopped});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QTableWidget *table = panel->dataTable();
    const QPoint belowRows(table->viewport()->width() / 2, table->rowViewportPosition(1) + 3 * table->rowHeight(1));
    ASSERT_LT(belowRows.y(), table->viewport()->height());

    table->selectRow(0);
    EXPECT_EQ(rightClick(belowRows), QStringList{"新增账户"});
    EXPECT_EQ(rightClick(cellCentre(1, 1)),
              (QStringList{"启动所有账户", "批量确认核算", "启动账户", "新增账户", "修改倍率", "修改账户", "删除账户"}));
    // The row clicked is the one the menu's actions work on.
    EXPECT_EQ(table->selectedItems().first()->row(), 1);
    EXPECT_EQ(rightClick(cellCentre(0, 1)),
              (QStringList{"确认核算单", "启动所有账户", "批量确认核算", "查询历史结算", "停止账户", "账户分析报告",
                           "新增账户", "修改倍率", "修改账户", "删除账户"}));
    EXPECT_EQ(rightClick(belowRows), QStringList{"新增账户"});
}

TEST_F(AccountDetailPanelWidgetTest, RefusalsByState)
{
    auto *running = t.add(1, "880001", TraderStatus_Normal);
    auto *stopped = t.add(2, "880002", TraderStatus_Disconnected);
    load({running, stopped});
    panel->dataTable()->selectRow(0);
    panel->actions()->startAccount();
    panel->actions()->modifyAccount();
    panel->actions()->deleteAccount();
    panel->dataTable()->selectRow(1);
    panel->actions()->stopAccount();
    EXPECT_EQ(t.messages, (QStringList{"错误|启动失败:\n当前状态不允许启动", "错误|修改失败：\n当前状态不允许修改,请先停止账户",
                                       "错误|删除失败：\n当前状态不允许删除,请先停止账户",
                                       "错误|停止失败：\n当前状态不允许停止"}));
    t.messages.clear();
    panel->actions()->deleteAccount();
    EXPECT_EQ(t.messages, QStringList{"删除账户|账户删除成功"});
    EXPECT_EQ(panel->accounts().size(), 1);
}

// Two rows may show one number at two brokers. "删除账户" from a row's menu
// asks in the client's own box, which names the row's number and broker; No
// keeps every account, Yes deletes the one named and no other.
TEST_F(AccountDetailPanelWidgetTest, TheDeleteQuestionNamesTheAccountAndItsBroker)
{
    t.services.askYesNo = nullptr;
    t.services.broker = [](qint64 id) {
        BrokerModel broker;
        broker.id = id;
        broker.brokerName = id == 11 ? QStringLiteral("本地模拟期货一")
                            : id == 12 ? QStringLiteral("本地模拟期货二")
                                       : QString();
        return broker;
    };
    QList<qint64> deleted;
    t.services.deleteStoredAccount = [&](qint64 id, TradePanelServices::StoreAnswer answer) {
        deleted.append(id);
        answer(true, QString());
    };
    panel = std::make_unique<AccountDetailPanelWidget>(nullptr, t.services);
    panel->resize(900, 400);
    panel->show();
    auto *first = t.add(1, "880001", TraderStatus_Disconnected);
    auto *second = t.add(2, "880001", TraderStatus_Disconnected);
    auto *unknown = t.add(3, "880003", TraderStatus_NotConnected);
    first->account.brokerId = 11;
    second->account.brokerId = 12;
    unknown->account.brokerId = 99;
    load({first, second, unknown});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // The box's title, question and names, apart by "|".
    const auto askToDelete = [&](int row, QMessageBox::StandardButton answer) {
        QString asked;
        onModal<QMessageBox>([&](QMessageBox *box) {
            asked = box->windowTitle() + "|" + box->text() + "|" + box->informativeText();
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        rightClick(cellCentre(row, 1), QStringLiteral("删除账户"));
        return asked.toStdString();
    };

    const struct
    {
        int row;
        const char *names;
    } asks[] = {{1, "资金账号：880001\n交易网关：本地模拟期货二"},
                {0, "资金账号：880001\n交易网关：本地模拟期货一"},
                {2, "资金账号：880003\n交易网关：未知"}};
    for (const auto &ask : asks)
        EXPECT_EQ(askToDelete(ask.row, QMessageBox::No), std::string("删除|确定要删除该账户吗?|") + ask.names);
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(panel->accounts(), (QList<TraderDataManagerTypes::TraderData *>{first, second, unknown}));
    EXPECT_TRUE(t.messages.isEmpty());

    EXPECT_EQ(askToDelete(1, QMessageBox::Yes), "删除|确定要删除该账户吗?|资金账号：880001\n交易网关：本地模拟期货二");
    EXPECT_EQ(deleted, QList<qint64>{2});
    EXPECT_EQ(panel->accounts(), (QList<TraderDataManagerTypes::TraderData *>{first, unknown}));
    EXPECT_EQ(first->account.brokerId, 11);
    EXPECT_EQ(t.traderData.getAccount(QStringLiteral("2")), nullptr);
    EXPECT_EQ(t.messages, QStringList{"删除账户|账户删除成功"});
}

// A selected row reads in every state the rows show: each text stands out
// from the selection, a coloured one in its own colour, and the selection
// stands out from the rows around it.
TEST_F(AccountDetailPanelWidgetTest, EveryTextOfASelectedRowReads)
{
    auto *unconfirmed = t.add(1, "880001", TraderStatus_Normal);
    unconfirmed->settlementUnconfirmed = true;
    unconfirmed->tradingAccount.positionProfit = 12.5;
    unconfirmed->tradingAccount.closeProfit = -3;
    auto *normal = t.add(2, "880002", TraderStatus_Normal);
    normal->tradingAccount.closeProfit = 1e8;
    auto *disconnected = t.add(3, "880003", TraderStatus_Disconnected);
    for (auto *account : {unconfirmed, normal, disconnected})
        account->account.investorName = QStringLiteral("演示账户");
    load({unconfirmed, normal, disconnected});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QTableWidget *table = panel->dataTable();
    QSet<QRgb> colours;
    expectEverySelectedRowReads(table, 1, colours);
    // Every colour the rows use came on a selected row.
    const QSet<QRgb> expected{QColor(200, 0, 0).rgb(), kGreen.rgb(), kGrey.rgb()};
    EXPECT_EQ(colours, expected);

    // Unselected, in both kinds of row, and with ratio ordering off (the
    // ratios' grey).
    colours.clear();
    expectOrdinaryRowsRead(table, colours);
    panel->headerCheckStatusChanged(3, false);
    ASSERT_TRUE(waitFor([&] { return item(0, 3)->font().strikeOut(); }));
    expectOrdinaryRowsRead(table, colours);
    EXPECT_EQ(colours, expected);
    // As the client's table font draws them: the green state on the grey row.
    expectRenderedTextsRead(table);
}

TEST_F(AccountDetailPanelWidgetTest, TicksSaveOrRevertAndFollowTheHeader)
{
    auto *a = t.add(1, "880001", TraderStatus_Normal, true);
    auto *b = t.add(2, "880002", TraderStatus_Normal, false);
    load({a, b});
    EXPECT_FALSE(panel->headerChecked(0));
    item(1, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(b->account.selected);
    EXPECT_TRUE(panel->headerChecked(0));
    item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(a->account.selected);
    EXPECT_FALSE(panel->headerChecked(0));

    t.saveSucceeds = false;
    item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(a->account.selected);
    EXPECT_EQ(item(0, 0)->checkState(), Qt::Unchecked);

    t.saveSucceeds = true;
    panel->headerCheckStatusChanged(0, true);
    EXPECT_TRUE(a->account.selected);
    EXPECT_TRUE(b->account.selected);
    EXPECT_EQ(item(0, 0)->checkState(), Qt::Checked);
    panel->headerCheckStatusChanged(0, false);
    EXPECT_FALSE(a->account.selected);
    EXPECT_FALSE(b->account.selected);
}

// The select-all box keeps saying whether every row is ticked as rows come
// and go, so that a click on it ticks a row added unticked instead of
// unticking all.
TEST_F(AccountDetailPanelWidgetTest, SelectAllFollowsAddedAndDeletedRows)
{
    TraderDataManagerTypes::TraderData *added = nullptr;
    t.services.addAccountDialog = [&](QWidget *) {
        return added = t.add(2, "880002", TraderStatus_NotConnected, false);
    };
    panel = std::make_unique<AccountDetailPanelWidget>(nullptr, t.services);
    panel->show();
    auto *a = t.add(1, "880001", TraderStatus_Disconnected, true);
    load({a});
    EXPECT_TRUE(panel->headerChecked(0));
    panel->actions()->addAccount();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(panel->accounts(), (QList<TraderDataManagerTypes::TraderData *>{a, added}));
    EXPECT_FALSE(panel->headerChecked(0));
    panel->headerCheckStatusChanged(0, true);
    EXPECT_TRUE(added->account.selected);

    ASSERT_TRUE(waitFor([&] { return !panel->refreshPending() && item(1, 1); }));
    item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(added->account.selected);
    EXPECT_FALSE(panel->headerChecked(0));
    panel->dataTable()->selectRow(1);
    panel->actions()->deleteAccount();
    EXPECT_EQ(panel->accounts(), QList<TraderDataManagerTypes::TraderData *>{a});
    EXPECT_TRUE(panel->headerChecked(0));
}

// The table's header carries the select-all box over column 0 and the
// ratio box over column 3, each turned by a click on the box and by no other
// click in its section. With ratio ordering off each row still shows its
// stored ratio, struck out in grey, its tooltip saying it is not applied.
TEST_F(AccountDetailPanelWidgetTest, HeaderBoxesTakeClicksOnTheBoxesOnly)
{
    auto *a = t.add(1, "880001", TraderStatus_Normal, false);
    a->account.ratio = 2;
    auto *b = t.add(2, "880002", TraderStatus_Normal, false);
    b->account.ratio = 0.5;
    load({a, b});
    auto *header = qobject_cast<CheckBoxTableHeaderView *>(panel->dataTable()->horizontalHeader());
    ASSERT_NE(header, nullptr);
    const auto click = [&](const QPoint &at) { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); };
    const auto onBox = [&](int column) { return header->boxRect(column).center(); };
    // Right of the box, clear of the grip that resizes the section.
    const auto besideBox = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) - 8, header->height() / 2);
        EXPECT_FALSE(header->boxRect(column).contains(at));
        return at;
    };
    const auto shown = [&](int row) {
        const QTableWidgetItem *ratio = item(row, 3);
        return QStringLiteral("%1 %2 %3")
            .arg(ratio->text(), ratio->font().strikeOut() ? "struck" : "plain",
                 ratio->data(Qt::ForegroundRole).isValid() ? ratio->foreground().color().name() : "default");
    };

    click(besideBox(0));
    EXPECT_FALSE(a->account.selected);
    EXPECT_FALSE(header->checkItems().first().checked);
    click(onBox(0));
    EXPECT_TRUE(a->account.selected);
    EXPECT_TRUE(b->account.selected);
    EXPECT_EQ(item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(shown(1), "0.5 plain default");

    click(besideBox(3));
    EXPECT_TRUE(t.traderData.ratioOrderEnabled);
    EXPECT_TRUE(header->checkItems().at(1).checked);
    click(onBox(3));
    EXPECT_FALSE(t.traderData.ratioOrderEnabled);
    ASSERT_TRUE(waitFor([&] { return shown(0) == "2 struck #696969" && shown(1) == "0.5 struck #696969"; }))
        << shown(0).toStdString() << ", " << shown(1).toStdString();
    EXPECT_EQ(item(0, 3)->toolTip(), QStringLiteral("倍率下单未开启（表头“倍率”未勾选），各账户均按1倍下单"));
    // A ratio edited meanwhile shows, still not applied.
    b->account.ratio = 3;
    panel->refreshAccountRow(b);
    EXPECT_EQ(shown(1), "3 struck #696969");
    click(onBox(3));
    EXPECT_TRUE(t.traderData.ratioOrderEnabled);
    ASSERT_TRUE(waitFor([&] { return shown(0) == "2 plain default" && shown(1) == "3 plain default"; }));
    EXPECT_TRUE(item(0, 3)->toolTip().isEmpty());
    // Unticking a row unticks the select-all box the header draws.
    ASSERT_TRUE(waitFor([&] { return !panel->refreshPending(); }));
    item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(a->account.selected);
    EXPECT_FALSE(header->checkItems().first().checked);
}

TEST_F(AccountDetailPanelWidgetTest, TimedStartSkipsWrongCredentialsOnly)
{
    auto *locked = t.add(1, "880001", TraderStatus_Disconnected);
    auto *running = t.add(2, "880002", TraderStatus_Normal);
    load({locked, running});
    panel->actions()->loginErrorReported("1", 3);
    panel->actions()->timedStart();
    EXPECT_EQ(t.logs, QStringList{"2 账户880001上次登录因密码或认证码错误失败，定时启动跳过该账户"});
    t.logs.clear();
    now = now.addSecs(60);
    panel->actions()->timedStart();
    EXPECT_TRUE(t.logs.isEmpty());
    EXPECT_TRUE(AccountPanelActions::isCredentialError(63));
    EXPECT_FALSE(AccountPanelActions::isCredentialError(0));
}

TEST_F(AccountDetailPanelWidgetTest, ReportOpensOnlyWebAddresses)
{
    auto *running = t.add(1, "880001", TraderStatus_Normal);
    load({running});
    QList<QUrl> opened;
    QString answer = "file:///etc/passwd";
    t.services.reportUrl = [&](const QString &) { return answer; };
    t.services.openUrl = [&](const QUrl &url) { opened.append(url); };
    panel = std::make_unique<AccountDetailPanelWidget>(nullptr, t.services);
    panel->show();
    load({running});
    panel->dataTable()->selectRow(0);
    // The service is asked from a pool task: the answer is taken later.
    panel->actions()->showAccountReport();
    ASSERT_TRUE(waitFor([&] { return !t.messages.isEmpty(); }));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(t.messages, QStringList{"分析报告|未获取到该账户的分析报告"});
    answer = "https://report.example/880001";
    panel->actions()->showAccountReport();
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(answer)});
}

// The click waits for no report service: it returns while the service has
// not answered, and the page opens when it does.
TEST_F(AccountDetailPanelWidgetTest, TheReportClickWaitsForNoService)
{
    auto *running = t.add(1, "880001", TraderStatus_Normal);
    load({running});
    QList<QUrl> opened;
    std::mutex mutex;
    std::condition_variable answered;
    bool release = false;
    bool asked = false;
    t.services.reportUrl = [&](const QString &) {
        std::unique_lock<std::mutex> lock(mutex);
        asked = true;
        // Bounded, so that a click that waits fails instead of hanging.
        answered.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
        return release ? QStringLiteral("https://report.example/880001") : QString();
    };
    t.services.openUrl = [&](const QUrl &url) { opened.append(url); };
    panel = std::make_unique<AccountDetailPanelWidget>(nullptr, t.services);
    panel->show();
    load({running});
    panel->dataTable()->selectRow(0);
    panel->actions()->showAccountReport();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_FALSE(release);
        release = true;
    }
    answered.notify_all();
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty() || !t.messages.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://report.example/880001"))});
    EXPECT_TRUE(t.messages.isEmpty());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(asked);
}

TEST_F(AccountDetailPanelWidgetTest, CurrentAccountByClickOrByName)
{
    auto *a = t.add(1, "880001", TraderStatus_Normal);
    auto *b = t.add(2, "880002", TraderStatus_Disconnected);
    load({a, b});
    emit panel->dataTable()->cellClicked(1, 2);
    EXPECT_EQ(panel->currentRow(), 1);
    EXPECT_FALSE(a->account.current);
    EXPECT_TRUE(b->account.current);
    panel->selectAccount("880001");
    EXPECT_EQ(panel->currentRow(), 0);
    EXPECT_TRUE(a->account.current);
    EXPECT_FALSE(b->account.current);
    EXPECT_EQ(panel->dataTable()->selectedItems().first()->row(), 0);

    // The report button of an account that is not logged in, in a panel
    // wide enough for every column.
    panel->resize(1900, 400);
    ASSERT_FALSE(panel->dataTable()->isColumnHidden(5));
    auto *button = qobject_cast<QPushButton *>(panel->dataTable()->cellWidget(1, 5));
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(t.messages, QStringList{"分析报告|账号还未登录"});
}

// In the trading window's pane, whatever its width, the account table does
// not scroll sideways: the least needed columns give way, the account, its
// state (a refused login's words too), the dynamic equity and the available
// funds stay, every text shown is whole. A single-account login leaves out
// the tick box and the ratio even where there is room.
TEST_F(AccountDetailPanelWidgetTest, TheTableFitsThePane)
{
    auto *a = t.add(1, "880001", TraderStatus_Normal);
    a->account.investorName = QStringLiteral("演示账户");
    a->tradingAccount.dynamicEquity = 10012345.67;
    a->tradingAccount.available = 9876543.21;
    a->tradingAccount.positionProfit = -1234.5;
    auto *refused = t.add(2, "880002", TraderStatus_Disconnected);
    t.traderData.slotLOCTraderLoginRefused(QStringLiteral("2"), QStringLiteral("CTP:客户端认证失败"));
    const struct
    {
        int mode;
        int width;
        int shownAtLeast;
    } cases[] = {{2, 1900, 19}, {2, 1000, 8}, {2, 600, 6}, {1, 1900, 17}, {1, 600, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 width %2").arg(c.mode).arg(c.width).toStdString());
        panel->resize(c.width, 300);
        load({a, refused}, c.mode);
        QTableWidget *table = panel->dataTable();
        ASSERT_TRUE(waitFor([&] { return !table->horizontalScrollBar()->isVisible(); }));
        ASSERT_EQ(item(1, 4)->text(), QStringLiteral("CTP:客户端认证失败"));
        int shown = 0;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            ++shown;
            for (int row : {0, 1}) {
                if (column != 5) {
                    EXPECT_TRUE(cellTextFits(table, row, column)) << row << " " << column;
                }
            }
        }
        EXPECT_GE(shown, c.shownAtLeast);
        for (int column : {1, 4, 7, 13})
            EXPECT_FALSE(table->isColumnHidden(column)) << column;
        for (int column : {0, 3})
            EXPECT_EQ(table->isColumnHidden(column), c.mode != 2) << column;
    }
}

} // namespace

namespace {

// The stored accounts the database has not given yet: in the multi-account
// mode a row "未加载" below the accounts says why (no account: it cannot be
// ticked or chosen), and so does the first line of the menu, below the rows
// and on a row; once they are read, neither. A single-account login lists
// no stored accounts and shows neither.
TEST_F(AccountDetailPanelWidgetTest, StoredAccountsNotReadAreShownAsNotLoaded)
{
    const QString why = QStringLiteral("已保存的交易账户未能从本地数据库读出，暂未加载");
    auto *a = t.add(1, "880001", TraderStatus_Disconnected);
    const struct
    {
        int mode;
        bool shown;
    } cases[] = {{2, true}, {1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        load({a}, c.mode);
        panel->showStoredAccountsNotLoaded(why);
        ASSERT_TRUE(waitFor([&] { return !panel->refreshPending(); }));
        EXPECT_EQ(panel->dataTable()->rowCount(), c.shown ? 2 : 1);
        if (c.shown) {
            EXPECT_EQ(item(1, 1)->text(), QStringLiteral("未加载"));
            EXPECT_EQ(item(1, 2)->text(), why);
            EXPECT_FALSE(item(1, 0)->flags() & Qt::ItemIsUserCheckable);
            EXPECT_FALSE(item(1, 1)->flags() & Qt::ItemIsSelectable);
            const QPoint below = cellCentre(0, 1) + QPoint(0, 200);
            for (const QPoint &at : {below, cellCentre(1, 1), cellCentre(0, 1)})
                EXPECT_EQ(rightClick(at).value(0), QStringLiteral("未加载：") + why);
        }
        panel->showStoredAccountsNotLoaded(QString());
        ASSERT_TRUE(waitFor([&] { return !panel->refreshPending(); }));
        EXPECT_EQ(panel->dataTable()->rowCount(), 1);
        if (c.mode == 2) {
            EXPECT_NE(rightClick(cellCentre(0, 1)).value(0), QStringLiteral("未加载：") + why);
        }
    }
}

} // namespace
