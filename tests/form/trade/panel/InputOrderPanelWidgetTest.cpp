/*
 * Drives an order table widget through real manager objects and checks what it lists, shows and
 * cancels. A fixture builds the managers and the panel, and the tests feed it hand-made orders,
 * either through the merge path with a change type or straight into a table row. They then read
 * back the order list, the cell texts, colours and visible columns. Tests that go through the
 * merge path on a shown panel mostly wait for the cells, since the table may be filled after the
 * call returns.
 */
#include "form/trade/panel/InputOrderPanelWidget.h"

#include "form/trade/NormalInputWidgetTestSupport.h"

#include "form/trade/panel/TradePanelTable.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "support/SelectedRowPaint.h"
#include "support/WaitFor.h"
#include "support/WholeText.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds an order that is valid by default, so a test sets only what it cares about. Volume 5 with
// 3 remaining means 2 traded, which is where the "2" in the expected traded column comes from.
LOCOrderModel order(const QString &key, const QString &account, const QString &date, const QString &time,
                    char status = '0')
{
    LOCOrderModel o;
    o.orderKey = key;
    o.tradeId = account;
    // Matches the names SetUp gives its accounts: account "1" becomes "N1".
    o.accountName = "N" + account;
    o.instrumentId = "rb2405";
    o.insertDate = date;
    o.insertTime = time;
    // The tests treat '0' and '1' as still cancellable, '2' as filled, '3' as cancelled and '4' as
    // refused.
    o.status = LOCTradeOrderStatusType(status);
    o.volume = 5;
    o.volumeRemaining = 3;
    o.limitPrice = 3500;
    o.priceType = LOCTradeOrderPriceType_LimitPrice;
    o.hedge = LOCTradeHedgeType_Speculation;
    o.direction = LOCTradeDirectionType_Buy;
    o.offset = LOCTradeOffsetType_Open;
    return o;
}

// Flattens orders to "account:key", for example "2:c", so one comparison covers both the sequence
// and the owner. The account is needed because two accounts may use the same order key.
QStringList keys(const QList<LOCOrderModel> &orders)
{
    QStringList out;
    for (const LOCOrderModel &o : orders)
        out << o.tradeId + ":" + o.orderKey;
    return out;
}

class InputOrderPanelWidgetTest : public ::testing::Test
{
protected:
    // Also called by hand from a test that needs a fresh panel for each case, so it must stay
    // repeatable within one fixture object.
    void SetUp() override
    {
        InstrumentModel rb;
        rb.instrumentID = "rb2405";
        rb.productID = "rb";
        rb.exchange = "SHFE";
        instruments.setInstruments({rb});
        products.setProducts({rebarProduct()});
        // Accounts 1 and 2 must exist before a test looks up their trader data by id.
        for (qint64 id : {1, 2}) {
            AccountModel account;
            account.id = id;
            account.accountName = QStringLiteral("N%1").arg(id);
            traderData.addAccount(account);
        }
        // The panel gets plain pointers to the fixture's managers, so those must outlive it. On a
        // repeated call the assignment destroys the previous panel.
        panel = std::make_unique<InputOrderPanelWidget>(
            nullptr, InputOrderPanelWidget::Services{&traderData, &engine, &instruments, &products});
        // Has to be looked up again after each new panel, because the old pointer dies with the
        // old panel.
        table = panel->findChild<QTableWidget *>("dataTable");
    }

    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    // Tells whether a cancel got as far as recording the order's key for the account. The lookup
    // result is used unchecked, so the account must be one that SetUp added.
    bool cancelTried(const QString &account, const QString &key) const
    {
        return traderData.findTraderDataByID(account)->cancelDuplicates.contains(key);
    }

    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    // Takes pointers to the two members above and must stay declared after them: members are
    // destroyed in reverse order, so both are still alive when this one goes.
    TraderDataManager traderData{&engine, &risk};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    // Declared after the managers so that it is destroyed before them.
    std::unique_ptr<InputOrderPanelWidget> panel;
    QTableWidget *table = nullptr;
};

// In the first case the second full list adds account 2 without dropping account 1. Orders b and d
// have equal times, and b stays ahead because it came first. In the second case all times are
// equal, so only the order of arrival counts: b goes above a, then c above b.
TEST_F(InputOrderPanelWidgetTest, MergesByChangeType)
{
    const struct
    {
        const char *name;
        QList<QPair<QList<LOCOrderModel>, TraderDataManager::OrderChangeType>> calls;
        QStringList expected;
    } cases[] = {
        {"full lists sort newest first, stable",
         {{{order("a", "1", "20261212", "09:00:00"), order("b", "1", "20261213", "09:00:00")},
           TraderDataManager::OrderChangeType_Init},
          {{order("c", "2", "20261213", "10:00:00"), order("d", "2", "20261213", "09:00:00")},
           TraderDataManager::OrderChangeType_Init}},
         {"2:c", "1:b", "2:d", "1:a"}},
        {"new orders: the last given first",
         {{{order("a", "1", "1", "1")}, TraderDataManager::OrderChangeType_Init},
          {{order("b", "1", "1", "1"), order("c", "1", "1", "1")}, TraderDataManager::OrderChangeType_Add}},
         {"1:c", "1:b", "1:a"}},
    };
    for (const auto &c : cases) {
        SetUp();
        for (const auto &call : c.calls)
            panel->updateOrders(call.first, call.second);
        EXPECT_EQ(keys(panel->orderList()), c.expected) << c.name;
        EXPECT_EQ(table->rowCount(), c.expected.size()) << c.name;
    }
}

// Both accounts hold an order with key "k", so an update matched by key alone would change the
// wrong row too. The update for the key "missing" must not add a row: the list stays at two.
TEST_F(InputOrderPanelWidgetTest, ChangedOrderTouchesOnlyItsOwnAccount)
{
    panel->updateOrders({order("k", "1", "1", "1"), order("k", "2", "1", "1")}, TraderDataManager::OrderChangeType_Init);
    LOCOrderModel changed = order("k", "2", "1", "1", '3');
    changed.volumeRemaining = 0;
    changed.statusMessage = "已撤单";
    panel->updateOrders({changed, order("missing", "1", "1", "1", '2')}, TraderDataManager::OrderChangeType_Update);
    ASSERT_EQ(panel->orderList().size(), 2);
    for (const LOCOrderModel &o : panel->orderList()) {
        EXPECT_EQ(char(o.status), o.tradeId == "2" ? '3' : '0');
        EXPECT_EQ(o.volumeRemaining, o.tradeId == "2" ? 0 : 3);
    }
    // Dropping one account must leave the other's order with the same key in place.
    panel->removeAccountRows("2");
    EXPECT_EQ(keys(panel->orderList()), QStringList({"1:k"}));
    EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(InputOrderPanelWidgetTest, FiltersCountAndFillMatchingRows)
{
    // The insert times 5 to 1 serve as row labels and already run newest first. Statuses '3' are
    // at times 5 and 2, the cancellable '0' and '1' at 4 and 1, and the filled one at 3 appears
    // only under the unfiltered view.
    panel->updateOrders({order("a", "1", "1", "5", '3'), order("b", "1", "1", "4", '0'), order("c", "1", "1", "3", '2'),
                         order("d", "1", "1", "2", '3'), order("e", "1", "1", "1", '1')},
                        TraderDataManager::OrderChangeType_Init);
    panel->show();
    const struct
    {
        const char *button;
        int filter;
        QStringList times;
    } cases[] = {{"radioButtonCanceled", 1, {"5", "2"}},
                 {"radioButtonCanCancel", 2, {"4", "1"}},
                 {"radioButtonAll", 0, {"5", "4", "3", "2", "1"}}};
    for (const auto &c : cases) {
        panel->findChild<QRadioButton *>(c.button)->click();
        EXPECT_EQ(panel->currentFilter(), c.filter);
        // Rebuilds at once, so the rows can be checked straight after the click without waiting.
        panel->rebuildTable();
        ASSERT_EQ(table->rowCount(), c.times.size()) << c.button;
        for (int row = 0; row < c.times.size(); ++row)
            EXPECT_EQ(cell(row, 0), c.times.at(row)) << c.button << " row " << row;
    }
}

// Fills two rows directly, bypassing the order list, to check the text of each column. The first
// is a partly filled market sell, the second a cancelled order for an instrument the manager
// doesn't know and with no price.
TEST_F(InputOrderPanelWidgetTest, RowTexts)
{
    LOCOrderModel market = order("m", "1", "1", "09:01:02", '1');
    market.priceType = LOCTradeOrderPriceType(('1'));
    market.direction = LOCTradeDirectionType_Sell;
    market.tradedAveragePrice = 3501.4;
    LOCOrderModel unknown = order("u", "2", "1", "09:01:01", '3');
    // Not registered in SetUp, so the name and instrument columns both fall back to "--".
    unknown.instrumentId = "zz9999";
    unknown.limitPrice = 0;
    unknown.orderSysId = "77";
    panel->updateRowData(0, market);
    panel->updateRowData(1, unknown);
    const QStringList marketRow = {"09:01:02", "螺纹钢", "rb2405", "", "卖", "", "市价", "5", "3", "2", "0", "3501.40",
                                   "1", "", "N1"};
    // Being cancelled, this order shows "--" as remaining in column 8 and its 3 unfilled lots in
    // column 10. The working order above shows 3 and 0 there. Traded is 5 - 3 = 2 in both.
    const QStringList unknownRow = {"09:01:01", "--", "--", "", "买", "", "-", "5", "--", "2", "3", "-", "1", "77", "N2"};
    for (int column = 0; column < InputOrderPanelWidget::kColumnCount; ++column) {
        // The state and offset texts are not compared here; their entries in the lists are only
        // fillers that keep the indexes aligned.
        if (column == 3 || column == 5)
            continue;
        EXPECT_EQ(cell(0, column), marketRow.at(column)) << "column " << column;
        EXPECT_EQ(cell(1, column), unknownRow.at(column)) << "column " << column;
    }
    EXPECT_EQ(table->item(1, 3)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(table->item(0, 4)->foreground().color(), TradePanelTable::green);
}

// An order reads in every state, selected or not: each text stands out
// from the selection, a coloured one in its own colour where that reads,
// and from the rows unselected.
TEST_F(InputOrderPanelWidgetTest, EveryTextOfASelectedRowReads)
{
    // The newest row comes first, so the twin created below lands in row 0 and this one in row 1,
    // which puts the same green texts on both row backgrounds.
    LOCOrderModel sold = order("f", "1", "20261213", "09:00:03", '2');
    sold.direction = LOCTradeDirectionType_Sell;
    // Its twin a row away: green texts on a white row and on a grey one.
    LOCOrderModel soldAgain = sold;
    soldAgain.orderKey = "g";
    soldAgain.insertTime = "09:00:04";
    const QList<LOCOrderModel> orders = {order("w", "1", "20261213", "09:00:01", '3'),
                                         order("c", "1", "20261213", "09:00:02", '5'), sold, soldAgain};
    panel->resize(1200, 400);
    panel->show();
    panel->updateOrders(orders, TraderDataManager::OrderChangeType_Init);
    // Waits for the account cell of the last row, so that the whole table is filled before any
    // colour is sampled.
    ASSERT_TRUE(waitFor([&] { return table->rowCount() == 4 && table->item(3, 14); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QSet<QRgb> colours;
    expectEverySelectedRowReads(table, 2, colours);
    // Compared as an exact set: a colour that never turned up fails the test just as an unexpected
    // one does. The set is cleared before the second pass so that pass must find all three itself.
    const QSet<QRgb> expected{TradePanelTable::red.rgb(), TradePanelTable::green.rgb(), QColor(0, 0, 0).rgb()};
    EXPECT_EQ(colours, expected);
    // Unselected, on the white rows and the grey one.
    colours.clear();
    expectOrdinaryRowsRead(table, colours);
    EXPECT_EQ(colours, expected);
    // As the client's table font draws them: the green part traded state and
    // sell on the grey row.
    expectRenderedTextsRead(table);
}

// The row of an order follows its fills: the traded volume and the average
// price of the fills so far, partly and wholly filled.
TEST_F(InputOrderPanelWidgetTest, FilledOrdersShowTheirAveragePrice)
{
    panel->updateOrders({order("k", "1", "20261213", "21:05:33")}, TraderDataManager::OrderChangeType_Init);
    panel->show();
    // The order's volume stays 5, so remaining 5, 4 and 0 give traded 0, 1 and 5. An average of
    // zero means no fill yet and shows as "-", not as "0.00".
    const struct
    {
        char status;
        int remaining;
        double average;
        const char *traded;
        const char *price;
    } cases[] = {{'0', 5, 0.0, "0", "-"}, {'1', 4, 3800.0, "1", "3800.00"}, {'2', 0, 3795.5, "5", "3795.50"}};
    for (const auto &c : cases) {
        LOCOrderModel filled = order("k", "1", "20261213", "21:05:33", c.status);
        filled.volumeRemaining = c.remaining;
        filled.tradedAveragePrice = c.average;
        panel->updateOrders({filled}, TraderDataManager::OrderChangeType_Update);
        // The price cell differs in each case, so once it matches, the row holds the new update
        // and the traded cell can be read directly.
        ASSERT_TRUE(waitFor([&] { return cell(0, 11) == QString(c.price); })) << c.status << " " << cell(0, 11).toStdString();
        EXPECT_EQ(cell(0, 9), QString(c.traded)) << c.status;
    }
}

// An insert refused by the broker's answer, or by the exchange, has one row
// whose state names the reason.
TEST_F(InputOrderPanelWidgetTest, RefusedOrdersShowTheReason)
{
    // For a refused order the part up to "|" is dropped and "错误：" put in front; a message without
    // "|" is kept whole, and an empty one leaves just "错误" with no colon. The filled case shows
    // its own wording rather than the message it was given.
    const struct
    {
        char status;
        const char *message;
        const char *shown;
    } cases[] = {{'4', "Error:31|CTP:资金不足", "错误：CTP:资金不足"},
                 {'4', "交易所拒单:超出申报限额", "错误：交易所拒单:超出申报限额"},
                 {'4', "", "错误"},
                 {'3', "已撤单", "已撤单"},
                 {'2', "全部成交", "已成交"}};
    for (const auto &c : cases) {
        LOCOrderModel o = order("k", "1", "1", "1", c.status);
        o.statusMessage = QString::fromUtf8(c.message);
        EXPECT_EQ(InputOrderPanelWidget::statusText(o), QString::fromUtf8(c.shown)) << c.message;
    }
    LOCOrderModel refused = order("r", "1", "20261213", "21:05:33", '4');
    refused.statusMessage = QStringLiteral("Error:31|CTP:资金不足");
    // Room for every column and the reason whole.
    panel->resize(1600, 300);
    panel->show();
    // Both the broker's answer and its error return may report it.
    panel->updateOrders({refused}, TraderDataManager::OrderChangeType_Add);
    // A repeated add with the same account and key must update the existing row, which the size
    // check below confirms.
    panel->updateOrders({refused}, TraderDataManager::OrderChangeType_Add);
    ASSERT_EQ(panel->orderList().size(), 1);
    ASSERT_TRUE(waitFor([&] { return cell(0, 3) == QStringLiteral("错误：CTP:资金不足"); })) << cell(0, 3).toStdString();
    EXPECT_EQ(table->item(0, 3)->foreground().color(), QColor(200, 0, 0));
    EXPECT_TRUE(cellTextFits(table, 0, 3));
    // One account's panel as narrow as the floating trading window's: the
    // reason whole beside the order's essentials, the time given way.
    panel->resize(450, 300);
    // Delivers the events queued by the resize, so that the columns are measured at the new width.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(waitFor([&] { return !table->isColumnHidden(3) && cellTextFits(table, 0, 3); }));
    for (int column : {2, 4, 5, 6, 7})
        EXPECT_FALSE(table->isColumnHidden(column)) << column;
}

// With several accounts a refused order's row keeps whose it is and when:
// the reason gives way (cut, whole in the tool tip) before the account and
// the time, and reads whole where the panel has room. The filters, clicked
// away and back, bring the same row.
TEST_F(InputOrderPanelWidgetTest, RefusedRowKeepsItsAccountAndTime)
{
    // Three seconds older than the refused order, so it stays in row 1 and the refused one is in
    // row 0 throughout.
    LOCOrderModel working = order("w", "2", "20261213", "21:05:30");
    LOCOrderModel refused = order("r", "1", "20261213", "21:05:33", '4');
    refused.statusMessage = QStringLiteral("Error:31|CTP:账户已被限制开仓");
    panel->updateOrders({working}, TraderDataManager::OrderChangeType_Init);
    panel->updateOrders({refused}, TraderDataManager::OrderChangeType_Add);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const QString reason = QStringLiteral("错误：CTP:账户已被限制开仓");
    // 470: a panel too narrow for the time as well, the account stays.
    for (int width : {1500, 900, 600, 520, 470}) {
        SCOPED_TRACE(width);
        panel->resize(width, 300);
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(waitFor([&] { return cell(0, 3) == reason && cell(1, 14) == "N2"; }));
        // Neither order has status '3', so this filter empties the table: a refused order doesn't
        // count as cancelled. Going back to all must then rebuild both rows, with the column
        // layout still right.
        QTest::mouseClick(panel->findChild<QRadioButton *>("radioButtonCanceled"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return table->rowCount() == 0; }));
        QTest::mouseClick(panel->findChild<QRadioButton *>("radioButtonAll"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return table->rowCount() == 2 && cell(0, 3) == reason; }));
        QCoreApplication::sendPostedEvents();
        for (int column : {2, 3, 14})
            EXPECT_FALSE(table->isColumnHidden(column)) << column;
        EXPECT_EQ(cell(0, 14), "N1");
        EXPECT_TRUE(cellTextFits(table, 0, 14));
        if (width > 470) {
            EXPECT_FALSE(table->isColumnHidden(0));
            EXPECT_EQ(cell(0, 0), "21:05:33");
            EXPECT_TRUE(cellTextFits(table, 0, 0));
        }
        // Checked at every width, since the cell may be cut anywhere below 900 and the tool tip is
        // then the way to read the whole reason.
        EXPECT_EQ(table->item(0, 3)->toolTip(), reason);
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        if (width >= 900) {
            EXPECT_TRUE(cellTextFits(table, 0, 3));
        }
    }
}

// Only statuses '1' and '0' may lead to a cancel attempt, the same two the cancellable filter lets
// through.
TEST_F(InputOrderPanelWidgetTest, DoubleClickCancelsOnlyCancellableOrders)
{
    const struct
    {
        char status;
        bool cancelled;
    } cases[] = {{'2', false}, {'3', false}, {'1', true}, {'0', true}};
    int n = 0;
    for (const auto &c : cases) {
        // A fresh key for each case, k0 to k3, keeps a cancel recorded earlier from answering for
        // a later one.
        const QString key = QStringLiteral("k%1").arg(n++);
        panel->updateRowData(0, order(key, "1", "1", "1", c.status));
        table->selectRow(0);
        // Emits the signal directly instead of simulating the mouse, so the row has to be selected
        // first.
        emit table->cellDoubleClicked(0, 0);
        EXPECT_EQ(cancelTried("1", key), c.cancelled) << c.status;
    }
    // Nothing selected: nothing happens.
    table->clearSelection();
    // There is no result to compare; the call only has to return normally with an empty selection.
    panel->cancelSelectedOrder();
}

// In the trading window beside a main window of 1017 x 800, floating or
// docked, the instrument, side, offset, price and volume read without
// scrolling sideways, and the filters and "一键撤单" stay whole.
TEST_F(InputOrderPanelWidgetTest, NarrowPanelKeepsTheOrderEssentialsInView)
{
    // Older than order b, so it sits in row 1 although its key sorts first. Its average price
    // gives that column a longer text to fit.
    LOCOrderModel traded = order("a", "1", "20261213", "21:05:33", '2');
    traded.tradedAveragePrice = 3500;
    panel->updateOrders({order("b", "1", "20261213", "21:06:01"), traded}, TraderDataManager::OrderChangeType_Init);
    panel->show();
    for (int width : {470, 300}) {
        SCOPED_TRACE(width);
        panel->resize(width, 300);
        QCoreApplication::sendPostedEvents();
        // Row 1 is the last row, so a filled price there shows that the table has been populated
        // before widths are checked.
        ASSERT_TRUE(waitFor([&] { return table->item(1, 6) && !table->item(1, 6)->text().isEmpty(); }));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        for (int column : {2, 4, 5, 6, 7})
            EXPECT_FALSE(table->isColumnHidden(column)) << column;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < InputOrderPanelWidget::kColumnCount; ++column) {
                // Columns may be hidden to save room, but whatever stays visible must show its
                // text uncut in both rows.
                if (!table->isColumnHidden(column)) {
                    EXPECT_TRUE(cellTextFits(table, row, column)) << row << " " << column;
                }
            }
        }
        EXPECT_TRUE(buttonWhole(panel->findChild<QPushButton *>("btnAllCancel")));
        // A filter can be cut by a parent's edge or squeezed below the width its own text needs,
        // so both are checked.
        for (QRadioButton *filter : panel->findChildren<QRadioButton *>())
            EXPECT_TRUE(notCutByAncestors(filter) && filter->width() >= filter->sizeHint().width())
                << filter->text().toStdString();
    }
}

} // namespace
