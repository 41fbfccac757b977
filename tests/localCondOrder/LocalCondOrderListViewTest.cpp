/*
 * Drives the conditional-order list widget over engine objects and reads back its tables, menus,
 * message boxes and questions. Many tests emit an engine's signals to fill or change rows and then
 * compare cell texts and colours; others trigger menu actions and check which request leaves the
 * list. Request and answer are kept apart: an action sends a request, and the row is expected to
 * change when the engine reports back. The fixture owns the engines and the view, records what is
 * asked and requested, and must release the view before the engines it points to. A derived
 * fixture adds a logged-in account for the grid and algorithmic orders, and the last test lets a
 * roll-over engine report through the event loop.
 */
#include "CondOrderDialogFixture.h"

#include "localCondOrder/LocalCondOrderListView.h"
#include "localCondOrder/manager/DeletionRefusalCases.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "coreWidgets/ShowStringDialog.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/CondOrderTableRows.h"
#include "support/ContextMenuClick.h"
#include "support/LogCapture.h"
#include "support/SelectedRowPaint.h"
#include "support/SqliteTool.h"
#include "support/WaitFor.h"
#include "util/UiScale.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using Rows = CondOrderTableRows;
using RowText = CondOrderRowText;

// Reads the colour set on the item, not the painted one, so selection and style play no part in
// it. The cell must already hold an item.
QColor foreground(QTableWidget *table, int row, int column)
{
    return table->item(row, column)->foreground().color();
}

QString text(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// The list over the fixture's engines; questions are recorded and answered
// with answerYes.
class LocalCondOrderListViewTest : public CondOrderDialogTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the lines below use its services, trader data and
        // price engine.
        CondOrderDialogTest::SetUp();
        LocalCondOrderListView::Services given;
        // Assigns just the base part of the struct, the services the list shares with its dialogs.
        // The fields the list adds (confirm and the two engines) are filled one by one below.
        static_cast<CondOrderDialogServices &>(given) = services();
        // Title and text are joined with a bar, so a test compares both in one string, as in
        // "删除|…". answerYes is read at each call, so a test can switch the answer between two
        // actions.
        given.confirm = [this](QWidget *, const QString &title, const QString &text) {
            questions << title + QLatin1Char('|') + text;
            return answerYes;
        };
        LocalPositionStrategyManager::Services rollOverServices;
        rollOverServices.traderData = &traders;
        rollOverServices.tradeEngine = &tradeEngine;
        rollOverServices.instruments = &instruments;
        rollOverServices.products = &products;
        rollOver = std::make_unique<LocalPositionStrategyManager>(rollOverServices);
        // The list's requests are written down as text, for example "1 pause" for id 1, and init()
        // is not called on this engine. A test that wants the row to change emits the engine's
        // update signal itself.
        QObject::connect(rollOver.get(), &LocalPositionStrategyManager::signalUpdatePositionStrategy, rollOver.get(),
                         [this](qlonglong id, bool pause) { rollOverRequests << QStringLiteral("%1 %2").arg(id).arg(pause ? "pause" : "resume"); });
        QObject::connect(rollOver.get(), &LocalPositionStrategyManager::signalDeletePositionStrategy, rollOver.get(),
                         [this](qlonglong id) { rollOverRequests << QStringLiteral("%1 stop").arg(id); });
        given.rollOverEngine = rollOver.get();
        // The view receives raw pointers, so both engines have to exist before it is built and are
        // kept alive by the fixture's own members.
        given.strategyEngine = strategies();
        view = std::make_unique<LocalCondOrderListView>(given);
        // A direct connection records the id during the emit itself, so a test can check
        // priceDeleted right after the action without running the event loop.
        QObject::connect(price.get(), &LocalPriceCondOrderManager::signalDeleteLocalPriceCondOrderModel, price.get(),
                         [this](int id) { priceDeleted.push_back(id); }, Qt::DirectConnection);
    }

    void TearDown() override
    {
        // The view goes first because it holds raw pointers to the engines. The engines follow, as
        // they point to the trader data and trade engine of the base fixture, which is torn down
        // last.
        view.reset();
        rollOver.reset();
        strategyEngine.reset();
        CondOrderDialogTest::TearDown();
    }

    // The algorithmic-order engine over the fixture's trader data, on the
    // test's thread; its orders are placed nowhere.
    LocalStrategyManager *strategies()
    {
        LocalStrategyManager::Services given;
        given.traderData = &traders;
        given.engine = &tradeEngine;
        // getInstrument reports a miss through its flag and still returns a model; the flag is
        // turned into an empty optional here so that an unknown id is not taken for an instrument.
        given.findInstrument = [this](const QString &id) -> std::optional<InstrumentModel> {
            bool found = false;
            const InstrumentModel instrument = instruments.getInstrument(id, &found);
            if (!found)
                return std::nullopt;
            return instrument;
        };
        // Each instrument gets a product with the same trade status, whatever the fixture's
        // product store holds.
        given.findProduct = [](const InstrumentModel &instrument) -> std::optional<ProductModel> {
            ProductModel product;
            product.productID = instrument.productID;
            product.tradeStatus = 2;
            return product;
        };
        given.registerQuotes = [](IQuoteDataListener *, const QStringList &, const QStringList &,
                                  const QStringList &) {};
        // The callback is dropped without being called, so a strategy hears nothing back about an
        // order it places through this hook.
        given.placeOrder = [](const strategyOrder &, LOCTradeCommandCallback) { return QString(); };
        // The account stays logged in, though the trade engine here has no
        // unit of it.
        given.loggedOut = [](const QString &) { return false; };
        given.ownThreads = false;
        strategyEngine = std::make_unique<LocalStrategyManager>(given);
        strategyEngine->init();
        emit strategyEngine->signalStartStrategyThread();
        return strategyEngine.get();
    }

    QTableWidget *table(const char *name) { return child<QTableWidget>(*view, name); }

    // Finds the menu by its object name. The name has to match exactly: findChild gives null
    // otherwise, and action() and menuEntries() use the pointer directly.
    QMenu *menu(const char *name) { return view->findChild<QMenu *>(QString::fromLatin1(name)); }

    // Looks through hidden entries as well as visible ones. This lets a test trigger an entry the
    // menu would not show, such as 停止 on a stopped grid, and check that the slot itself refuses
    // it. A text that matches no entry records a failure naming that text and gives null.
    QAction *action(const char *menuName, const QString &text)
    {
        for (QAction *candidate : menu(menuName)->actions()) {
            if (candidate->text() == text)
                return candidate;
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    // The view shown with the table's tab in front.
    void showTab(QTableWidget *tableWidget)
    {
        view->resize(1200, 400);
        view->show();
        // Mouse clicks and cell rectangles need a window that is really laid out. A failing ASSERT
        // in a helper leaves the helper but not the test that called it; the failure is still
        // recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The table's parent is the tab page, which is what setCurrentWidget expects; the table
        // itself is not a page.
        child<QTabWidget>(*view, "tabWidget")->setCurrentWidget(tableWidget->parentWidget());
        ASSERT_TRUE(waitFor([&] { return tableWidget->isVisible(); }));
    }

    // Clicks the row's first cell, right-clicks it and chooses the entry of
    // the menu that opens.
    void chooseFromMenu(QTableWidget *tableWidget, int row, const QString &entry)
    {
        // visualRect answers in viewport coordinates, the same ones mouseClick on the viewport
        // takes. The table has to be visible, so tests call showTab() first.
        const QPoint cell = tableWidget->visualRect(tableWidget->model()->index(row, 0)).center();
        QTest::mouseClick(tableWidget->viewport(), Qt::LeftButton, {}, cell);
        // The menu's actions work on the selected row, so the left click has to have selected the
        // intended row before the menu is opened.
        ASSERT_EQ(Rows::selectedRow(tableWidget), row);
        EXPECT_TRUE(rightClickMenu(tableWidget, cell, entry).contains(entry)) << entry.toStdString();
    }

    // The visible entries of the menu the table opens (closed at once).
    QStringList menuEntries(QTableWidget *tableWidget, const char *menuName)
    {
        QMenu *opened = menu(menuName);
        // The closing is queued before the menu is asked for. If opening it runs an event loop of
        // its own, the timer fires inside that loop and lets the emit return; queued afterwards it
        // would come too late.
        QTimer::singleShot(0, opened, [opened] { opened->close(); });
        // The position is a null point, so the entries depend on the row the test selected and not
        // on a cell under the mouse. Visibility is read after this emit, so what the view shows or
        // hides on opening is counted.
        emit tableWidget->customContextMenuRequested(QPoint());
        QStringList entries;
        for (QAction *entry : opened->actions()) {
            if (entry->isVisible())
                entries << entry->text();
        }
        return entries;
    }

    // An open-position buy order whose fields map directly to the expected cells. sumCond 2,
    // compareCond 0 and basePriceCond 350.2 give "IF2406 最新价 连续2笔 >= 350.2"; orderPriceType '1'
    // with priceTick 2 gives "对手价± 2超价"; direction '0', offset '0' and orderCount 5 give "A01 买 开仓
    // 5手". Changing a value here changes the texts several tests expect.
    static LocalPriceCondOrderModel priceOrder(int id, LocalCondOrderState state)
    {
        LocalPriceCondOrderModel order;
        order.id = id;
        order.condOrderState = state;
        order.accountName = QStringLiteral("A01");
        order.instrumentId = QStringLiteral("IF2406");
        order.direction = LOCTradeDirectionType('0');
        order.offset = LOCTradeOffsetType('0');
        order.orderCount = 5;
        order.orderPriceType = '1';
        order.priceTick = 2;
        order.sumCond = 2;
        order.compareCond = 0;
        order.basePriceCond = 350.2;
        order.creationTime = QStringLiteral("20261214 10:15:30");
        return order;
    }

    // The counterpart for time orders: direction '1', offset '4' and orderCount 2 read "A01 卖 平昨
    // 2手", orderPriceType '2' reads 市价 and validType 1 reads 永久.
    static LocalTimeCondOrderModel timeOrder(int id, LocalCondOrderState state)
    {
        LocalTimeCondOrderModel order;
        order.id = id;
        order.condOrderState = state;
        order.accountName = QStringLiteral("A01");
        order.instrumentId = QStringLiteral("rb2405");
        order.direction = LOCTradeDirectionType('1');
        order.offset = LOCTradeOffsetType('4');
        order.orderCount = 2;
        order.orderPriceType = '2';
        order.validType = 1;
        order.time = QStringLiteral("14:30:00");
        return order;
    }

    // Declared before the view, so that even without TearDown() the reverse order of destruction
    // would release the view ahead of the two engines.
    std::unique_ptr<LocalPositionStrategyManager> rollOver;
    std::unique_ptr<LocalStrategyManager> strategyEngine;
    std::unique_ptr<LocalCondOrderListView> view;
    QStringList rollOverRequests;
    bool answerYes = true;
    QStringList questions;
    // Ids taken from the price engine's delete-request signal, in the order of the requests. An id
    // in here does not mean that the row has gone.
    std::vector<int> priceDeleted;
};

TEST_F(LocalCondOrderListViewTest, FormShowsTheAlgorithmTabAndScalesWidths)
{
    auto *tabs = child<QTabWidget>(*view, "tabWidget");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 4);
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("算法单"));
    EXPECT_EQ(table("tableWidget")->columnCount(), 11);
    // Hidden columns still count, so the 11 columns include this one and the logical column
    // numbers used by text() do not shift.
    EXPECT_TRUE(table("tableWidget")->isColumnHidden(5));
    EXPECT_TRUE(table("timeCondOrderTable")->isColumnHidden(4));
    EXPECT_EQ(table("PositionStrategyTable")->columnCount(), 17);
    EXPECT_EQ(table("StrategyTable")->columnCount(), 11);

    // The scale factor is global. It is put back as soon as the second list is built, so later
    // tests do not inherit 1.5. Because the check comes after that, it also shows that the widths
    // are fixed during construction: 135 is 90 times 1.5.
    const double saved = uiScaleFactor;
    uiScaleFactor = 1.5;
    LocalCondOrderListView::Services given;
    static_cast<CondOrderDialogServices &>(given) = services();
    given.rollOverEngine = rollOver.get();
    given.strategyEngine = strategyEngine.get();
    LocalCondOrderListView scaled(given);
    uiScaleFactor = saved;
    EXPECT_EQ(child<QTableWidget>(scaled, "tableWidget")->columnWidth(0), 135);
}

TEST_F(LocalCondOrderListViewTest, PriceRowsFollowTheEngine)
{
    QTableWidget *prices = table("tableWidget");
    // The second row covers the other branches of the row text. compareCond 1 turns the sign into
    // <=, condOrderPriceType 2 reads 卖一价, and the moving stop price 3520 is shown in place of
    // basePriceCond 3500. isStopLossProfit 1 reads 自动止盈 in the kind column, and orderPriceType '5'
    // shows orderPrice itself.
    LocalPriceCondOrderModel moving = priceOrder(2, LocalCondOrderState_Paused);
    moving.compareCond = 1;
    moving.basePriceCond = 3500;
    moving.moveStopLossPrice = 3520;
    moving.isStopLossProfit = 1;
    moving.condOrderPriceType = 2;
    moving.orderPriceType = '5';
    // Seven digits are needed here: Qt's default number format keeps six significant digits and
    // would turn this into 1.23457e+06.
    moving.orderPrice = 1234567.0;
    moving.offset = LOCTradeOffsetType('4');
    emit price->signalInitTableWidget({priceOrder(1, LocalCondOrderState_Normal), moving});
    ASSERT_EQ(prices->rowCount(), 2);
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("正常"));
    EXPECT_EQ(foreground(prices, 0, 0), RowText::runningColour());
    EXPECT_EQ(text(prices, 0, 1), QStringLiteral("IF2406 最新价 连续2笔 >= 350.2"));
    EXPECT_EQ(text(prices, 0, 2), QStringLiteral("对手价± 2超价"));
    EXPECT_EQ(text(prices, 0, 3), QStringLiteral("A01 买 开仓 5手"));
    EXPECT_EQ(text(prices, 0, 4), QStringLiteral("手动"));
    EXPECT_EQ(text(prices, 0, 7), QStringLiteral("当日"));
    EXPECT_EQ(text(prices, 1, 0), QStringLiteral("暂停"));
    EXPECT_EQ(foreground(prices, 1, 0), RowText::pausedColour());
    EXPECT_EQ(text(prices, 1, 1), QStringLiteral("IF2406 卖一价 连续2笔 <= 3520"));
    // A price is never cut to six digits.
    EXPECT_EQ(text(prices, 1, 2), QStringLiteral("1234567"));
    EXPECT_EQ(text(prices, 1, 3), QStringLiteral("A01 买 平昨 5手"));
    EXPECT_EQ(text(prices, 1, 4), QStringLiteral("自动止盈"));

    // An empty initial list changes nothing; an update of an unknown id neither.
    emit price->signalInitTableWidget({});
    emit price->signalUpdatePriceCondOrder(priceOrder(9, LocalCondOrderState_Normal));
    EXPECT_EQ(prices->rowCount(), 2);

    LocalPriceCondOrderModel added = priceOrder(3, LocalCondOrderState_Triggered);
    emit price->signalAddPriceCondOrder(added);
    ASSERT_EQ(prices->rowCount(), 3);
    EXPECT_EQ(foreground(prices, 2, 0), RowText::triggeredColour());

    // The update is matched by id, so it rewrites row 0, which holds order 1, and leaves the other
    // rows where they are.
    LocalPriceCondOrderModel market = priceOrder(1, LocalCondOrderState_Normal);
    market.orderPriceType = '2';
    emit price->signalUpdatePriceCondOrder(market);
    EXPECT_EQ(text(prices, 0, 2), QStringLiteral("市价"));

    // A state that arrives by report is coloured differently from one a row is built with. Order
    // 3, added as already triggered, has triggeredColour(), while order 1 gets
    // reportedStateColour() for the same text.
    emit price->signalStatePriceCondOrder(1, LocalCondOrderState_Triggered, QString());
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("已触发"));
    EXPECT_EQ(foreground(prices, 0, 0), RowText::reportedStateColour());

    // The number is an order id, not a row. The rows hold ids 1, 2 and 3; once 2 is removed, order
    // 3 moves up to row 1, which is why that row reads 已触发.
    emit price->signalDeletePriceCondOrder(2);
    ASSERT_EQ(prices->rowCount(), 2);
    EXPECT_EQ(text(prices, 1, 0), QStringLiteral("已触发"));

    // A shorter list replaces the rows.
    emit price->signalInitTableWidget({priceOrder(7, LocalCondOrderState_Expired)});
    ASSERT_EQ(prices->rowCount(), 1);
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("已过期"));
}

// While an engine's stored orders are not loaded (its start could not read
// them), its tab says so in a row that is no order (it cannot be selected);
// once they are loaded the row goes, and the stored orders show, if any.
TEST_F(LocalCondOrderListViewTest, StoredOrdersNotLoadedShowAsARowUntilTheyAre)
{
    QTableWidget *prices = table("tableWidget");
    QTableWidget *times = table("timeCondOrderTable");
    // Pairs each table with the memo its engine sends, so both tabs go through the same checks and
    // a failure names the memo it belongs to.
    const struct
    {
        QTableWidget *table;
        const char *memo;
    } tabs[] = {{prices, "已保存的价格条件单未能从本地数据库读出，暂未加载"},
                {times, "已保存的时间条件单本次未加载：触发记录文件notes未能读取，请检查该文件后重新启动程序"}};
    // The row says what the engine says of its orders.
    emit price->signalStoredOrdersUnread(true, QString::fromUtf8(tabs[0].memo));
    emit time->signalStoredOrdersUnread(true, QString::fromUtf8(tabs[1].memo));
    for (const auto &tab : tabs) {
        SCOPED_TRACE(tab.memo);
        ASSERT_EQ(tab.table->rowCount(), 1);
        EXPECT_EQ(text(tab.table, 0, 0), QStringLiteral("未加载"));
        EXPECT_EQ(text(tab.table, 0, 10), QString::fromUtf8(tab.memo));
        // Selecting the row has to leave the selection empty. The menu actions work on selected
        // rows, so this keeps them from taking the notice for an order.
        tab.table->selectRow(0);
        EXPECT_TRUE(tab.table->selectedItems().isEmpty());
    }

    // The orders arrive while the notice is still up, and the flag is lifted afterwards. One row
    // must be left at the end, and it is the order's: the notice neither stays beside it nor takes
    // the order away when it goes.
    emit price->signalInitTableWidget({priceOrder(1, LocalCondOrderState_Normal)});
    emit price->signalStoredOrdersUnread(false, QString());
    ASSERT_EQ(prices->rowCount(), 1);
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("正常"));
    // No time order was delivered before the flag is lifted, so removing the notice leaves an
    // empty table.
    emit time->signalStoredOrdersUnread(false, QString());
    EXPECT_EQ(times->rowCount(), 0);
}

// Why the engine holds an order back shows in its row's memo; an order the
// engine takes back after it showed triggered reads 正常 again.
TEST_F(LocalCondOrderListViewTest, PriceRowShowsWhyTheEngineHoldsTheOrder)
{
    QTableWidget *prices = table("tableWidget");
    EXPECT_EQ(prices->horizontalHeaderItem(10)->text(), QStringLiteral("备注"));
    emit price->signalInitTableWidget({priceOrder(1, LocalCondOrderState_Normal)});
    EXPECT_EQ(text(prices, 0, 10), QString());

    const QString refusal = QStringLiteral("品种 rb 尚未开始交易，无法执行价格条件单触发的报单");
    // The state is unchanged and just the memo is new, so a report has to refresh the memo even
    // when the state cell stays the same. The tooltip repeats the text for the case where the
    // column is too narrow for it.
    emit price->signalStatePriceCondOrder(1, LocalCondOrderState_Normal, refusal);
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("正常"));
    EXPECT_EQ(text(prices, 0, 10), refusal);
    EXPECT_EQ(prices->item(0, 10)->toolTip(), refusal);

    // An empty memo in a report clears the earlier reason; otherwise a triggered order would still
    // show why it had been held back.
    emit price->signalStatePriceCondOrder(1, LocalCondOrderState_Triggered, QString());
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("已触发"));
    EXPECT_EQ(text(prices, 0, 10), QString());

    // Going back from triggered to normal has to restore the colour as well as the text:
    // runningColour(), not the colour used for the reported trigger.
    emit price->signalStatePriceCondOrder(1, LocalCondOrderState_Normal, QStringLiteral("报单被拒绝：资金不足"));
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("正常"));
    EXPECT_EQ(foreground(prices, 0, 0), RowText::runningColour());
    EXPECT_EQ(text(prices, 0, 10), QStringLiteral("报单被拒绝：资金不足"));
    emit price->signalStatePriceCondOrder(1, LocalCondOrderState_Paused, QStringLiteral("报单被拒绝：资金不足"));
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("暂停"));

    QTableWidget *times = table("timeCondOrderTable");
    emit time->signalInitTableWidget({timeOrder(4, LocalCondOrderState_Normal)});
    emit time->signalStateTimeCondOrder(4, LocalCondOrderState_Triggered, QString());
    emit time->signalStateTimeCondOrder(4, LocalCondOrderState_Normal, QString());
    EXPECT_EQ(text(times, 0, 0), QStringLiteral("正常"));
}

// In the trading window at the main window's default size the list is
// little more than 550 pixels wide: the reason stands in view, whole.
TEST_F(LocalCondOrderListViewTest, PriceMemoIsReadWithoutScrollingInANarrowList)
{
    child<QTabWidget>(*view, "tabWidget")->setCurrentIndex(0);
    view->resize(560, 300);
    view->show();
    QTableWidget *prices = table("tableWidget");
    emit price->signalInitTableWidget({priceOrder(1, LocalCondOrderState_Normal)});
    const QString refusal = QStringLiteral("品种 rb 尚未开始交易，无法执行价格条件单触发的报单");
    emit price->signalStatePriceCondOrder(1, LocalCondOrderState_Normal, refusal);

    // Both the rectangle and the viewport's rect are in viewport coordinates, so containment means
    // that no scrolling is needed. The width is checked separately, because a cell can lie fully
    // in view and still cut its text short.
    const QRect cell = prices->visualItemRect(prices->item(0, 10));
    EXPECT_TRUE(prices->viewport()->rect().contains(cell)) << cell.x() << "+" << cell.width();
    EXPECT_GE(cell.width(), prices->fontMetrics().horizontalAdvance(refusal));
    EXPECT_EQ(prices->horizontalHeader()->visualIndex(0), 0);
    // Text is looked up by logical column, which does not change when header sections are moved.
    // The condition is therefore still column 1, whatever place it takes on screen.
    EXPECT_EQ(text(prices, 0, 1), QStringLiteral("IF2406 最新价 连续2笔 >= 350.2"));
}

TEST_F(LocalCondOrderListViewTest, PriceActionsFollowTheState)
{
    QTableWidget *prices = table("tableWidget");
    // Row n holds order n + 1. The tests below rely on this mix: two paused orders, then a normal,
    // a triggered and an expired one.
    emit price->signalInitTableWidget({priceOrder(1, LocalCondOrderState_Paused),
                                       priceOrder(2, LocalCondOrderState_Paused),
                                       priceOrder(3, LocalCondOrderState_Normal),
                                       priceOrder(4, LocalCondOrderState_Triggered),
                                       priceOrder(5, LocalCondOrderState_Expired)});

    prices->selectRow(0);
    EXPECT_EQ(menuEntries(prices, "priceCondOrderMenu"), (QStringList{"启动", "修改", "删除"}));
    prices->selectRow(2);
    EXPECT_EQ(menuEntries(prices, "priceCondOrderMenu"), (QStringList{"暂停", "修改", "删除"}));
    prices->selectRow(3);
    EXPECT_EQ(menuEntries(prices, "priceCondOrderMenu"), (QStringList{"修改", "删除"}));

    // One update per selected row (not per cell), only for paused orders.
    prices->clearSelection();
    // Selects every column of rows 0 to 2, so one order is represented by many selected cells.
    // Starting must still send one update for each of orders 1 and 2 and skip order 3, which is
    // already running.
    prices->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, prices->columnCount() - 1), true);
    action("priceCondOrderMenu", QStringLiteral("启动"))->trigger();
    ASSERT_EQ(priceUpdated.size(), 2u);
    EXPECT_EQ(priceUpdated[0].id, 1);
    EXPECT_EQ(priceUpdated[1].id, 2);
    EXPECT_EQ(priceUpdated[1].condOrderState, LocalCondOrderState_Normal);
    // The request carries the new state but the row keeps the old one, since no engine answer has
    // been emitted.
    EXPECT_EQ(text(prices, 0, 0), QStringLiteral("暂停"));
    // The selection is still rows 0 to 2. Orders 1 and 2 read as paused until an answer comes, so
    // pausing now concerns order 3 alone and adds a single update.
    action("priceCondOrderMenu", QStringLiteral("暂停"))->trigger();
    ASSERT_EQ(priceUpdated.size(), 3u);
    EXPECT_EQ(priceUpdated[2].id, 3);
    EXPECT_EQ(priceUpdated[2].condOrderState, LocalCondOrderState_Paused);

    // Modification is refused for triggered and expired orders.
    prices->selectRow(3);
    // The slot is called directly, and the refusal has to come from the slot's own check of the
    // state, not from the menu.
    view->updatePriceCondOrderActionTriggeredSlot();
    prices->selectRow(4);
    view->updatePriceCondOrderActionTriggeredSlot();
    EXPECT_EQ(messages, (QStringList{"条件单修改|条件单已触发，禁止修改", "条件单修改|条件单已过期，禁止修改"}));

    // A paused order opens the modify dialog.
    prices->selectRow(0);
    bool opened = false;
    // The answer has to be set up before the slot is called, because the slot opens a modal dialog
    // and does not return until it is closed. Rejecting it leaves the order as it is.
    answerNextModal(QStringLiteral("LocalCondOrderConfirmDialogClass"), [&opened](QDialog &dialog) {
        opened = true;
        dialog.reject();
    });
    view->updatePriceCondOrderActionTriggeredSlot();
    EXPECT_TRUE(opened);

    // A deletion is a request; the row goes with the engine's answer.
    prices->selectRow(4);
    view->deletePriceCondOrderActionTriggeredSlot();
    EXPECT_EQ(priceDeleted, std::vector<int>{5});
    EXPECT_EQ(prices->rowCount(), 5);
}

TEST_F(LocalCondOrderListViewTest, NoSelectedRowOpensTheMenuAndDoesNothing)
{
    QTableWidget *prices = table("tableWidget");
    emit price->signalInitTableWidget({priceOrder(1, LocalCondOrderState_Normal)});
    prices->selectRow(0);
    // Opened once for its effect, with the result ignored: the entries are set for the running
    // order. After the selection is cleared the menu is expected to show those same entries again.
    menuEntries(prices, "priceCondOrderMenu");
    prices->clearSelection();
    EXPECT_EQ(menuEntries(prices, "priceCondOrderMenu"), (QStringList{"暂停", "修改", "删除"}));
    // With no row selected the slots have no order to work on, so they must send neither a
    // deletion nor an update.
    view->deletePriceCondOrderActionTriggeredSlot();
    view->PausePriceCondOrderActionTriggeredSlot();
    EXPECT_TRUE(priceDeleted.empty());
    EXPECT_TRUE(priceUpdated.empty());
}

TEST_F(LocalCondOrderListViewTest, TimeRowsAndStates)
{
    QTableWidget *times = table("timeCondOrderTable");
    emit time->signalInitTableWidget({timeOrder(1, LocalCondOrderState_Normal), timeOrder(2, LocalCondOrderState_Paused)});
    ASSERT_EQ(times->rowCount(), 2);
    EXPECT_EQ(text(times, 0, 0), QStringLiteral("正常"));
    EXPECT_EQ(text(times, 0, 1), QStringLiteral("rb2405 时间到达 14:30:00"));
    EXPECT_EQ(text(times, 0, 2), QStringLiteral("市价"));
    EXPECT_EQ(text(times, 0, 3), QStringLiteral("A01 卖 平昨 2手"));
    EXPECT_EQ(text(times, 0, 7), QStringLiteral("永久"));
    EXPECT_EQ(text(times, 0, 10), QString());
    EXPECT_EQ(text(times, 1, 0), QStringLiteral("暂停"));
    EXPECT_EQ(foreground(times, 1, 0), RowText::pausedColour());

    // Only a paused order can be started: as a copy in state 0; the row
    // follows the engine's answer.
    times->selectRow(0);
    // A running time order offers no 暂停 entry, unlike a running price order.
    EXPECT_EQ(menuEntries(times, "timeCondOrderMenu"), (QStringList{"修改", "删除"}));
    times->selectRow(1);
    EXPECT_EQ(menuEntries(times, "timeCondOrderMenu"), (QStringList{"启动", "修改", "删除"}));
    action("timeCondOrderMenu", QStringLiteral("启动"))->trigger();
    ASSERT_EQ(timeUpdated.size(), 1u);
    EXPECT_EQ(timeUpdated[0].id, 2);
    EXPECT_EQ(timeUpdated[0].condOrderState, LocalCondOrderState_Normal);
    EXPECT_EQ(text(times, 1, 0), QStringLiteral("暂停"));
    // The recorded request is sent back as if it were the engine's answer. This is the step that
    // turns the row to 正常; triggering the action alone left it at 暂停.
    emit time->signalUpdateTimeCondOrder(timeUpdated[0]);
    EXPECT_EQ(text(times, 1, 0), QStringLiteral("正常"));

    // The engine pauses an order with its reason, beside its state.
    const QString memo = QStringLiteral("报单因资金不足被拒绝，已暂停：CTP:资金不足");
    emit time->signalStateTimeCondOrder(2, LocalCondOrderState_Paused, memo);
    EXPECT_EQ(text(times, 1, 0), QStringLiteral("暂停"));
    EXPECT_EQ(text(times, 1, 10), memo);
    EXPECT_EQ(times->item(1, 10)->toolTip(), memo);
    EXPECT_EQ(times->horizontalHeaderItem(10)->text(), QStringLiteral("备注"));
    // The memo keeps logical column 10 but is displayed second, right after the state.
    EXPECT_EQ(times->horizontalHeader()->visualIndex(10), 1);

    emit time->signalStateTimeCondOrder(2, LocalCondOrderState_Expired, QString());
    EXPECT_EQ(text(times, 1, 0), QStringLiteral("已过期"));
    EXPECT_EQ(foreground(times, 1, 0), RowText::reportedStateColour());

    // The update changes the time and also carries the state Triggered. The state cell is expected
    // to go on reading 正常, while the modify slot further down goes by the updated order and
    // refuses it as already triggered.
    LocalTimeCondOrderModel changed = timeOrder(1, LocalCondOrderState_Triggered);
    changed.time = QStringLiteral("09:00:00");
    changed.orderPriceType = '0';
    emit time->signalUpdateTimeCondOrder(changed);
    EXPECT_EQ(text(times, 0, 1), QStringLiteral("rb2405 时间到达 09:00:00"));
    EXPECT_EQ(text(times, 0, 2), QStringLiteral("市价"));
    EXPECT_EQ(text(times, 0, 0), QStringLiteral("正常"));

    times->selectRow(0);
    view->updateTimeCondOrderActionTriggeredSlot();
    times->selectRow(1);
    view->updateTimeCondOrderActionTriggeredSlot();
    EXPECT_EQ(messages, (QStringList{"条件单修改|条件单已触发，禁止修改", "条件单修改|条件单已过期，禁止修改"}));
}

// The trader deletes time orders from the menu the right click on a row
// opens. The engine answers: a working order and one it let go (fired and
// settled) leave the list and are marked deleted in the table, and an order
// the database will not mark deleted comes back with a box that says why.
TEST_F(LocalCondOrderListViewTest, TimeDeletionFollowsTheEngine)
{
    // Connects the delete request to the engine's own slot, so that in this test deletions are
    // really carried out and answered. The tests that just record a request do without this.
    QObject::connect(time.get(), &LocalTimeCondOrderManager::signalDeleteLocalTimeCondOrderModel, time.get(),
                     &LocalTimeCondOrderManager::deleteLocalTimeCondOrderModelSlot);
    QTableWidget *times = table("timeCondOrderTable");
    showTab(times);
    // This order goes through the engine, which stores it and reports it to the table. It is the
    // working order of the test and has id 1 in the database.
    time->addLocalTimeCondOrderModelSlot(timeOrder(0, LocalCondOrderState_Normal));
    // This one is written straight to the database and announced to the table by signal, without
    // the engine's add slot. It plays the order the engine has already let go, and has id 2 in the
    // database.
    LocalTimeCondOrderModel fired = timeOrder(0, LocalCondOrderState_Triggered);
    ASSERT_TRUE(db()->insertLocalTimeCond(&fired));
    emit time->signalAddTimeCondOrder(fired);
    ASSERT_EQ(times->rowCount(), 2);
    EXPECT_EQ(text(times, 1, 0), QStringLiteral("已触发"));
    // Reads the table with a separate tool, giving one line per order as id, state and valid flag.
    // "2|1|1" is order 2, triggered and still valid; after its deletion the line is "2|1|0".
    const auto stored = [this] {
        return SqliteTool::output(databasePath(), QStringLiteral("select id, CONDORDERSTATE, ISVALID from LocalTimeCond"))
            .trimmed();
    };

    // One refusal case supplies the statement that makes the database refuse the deletion, the
    // reason expected in the box, and the statement that undoes it. The same deletion can so be
    // tried twice, first refused and then accepted.
    const DeletionRefusal refused = deletionRefusals(QStringLiteral("LocalTimeCond")).front();
    SqliteTool::output(databasePath(), refused.breaks);
    chooseFromMenu(times, 1, QStringLiteral("删除"));
    EXPECT_EQ(messages, QStringList{"删除|" + refused.why});
    ASSERT_EQ(times->rowCount(), 2);
    // The row count alone would not notice a row that was hidden for the deletion and not shown
    // again after the refusal.
    EXPECT_FALSE(times->isRowHidden(1));
    EXPECT_EQ(stored(), "1|0|1\n2|1|1");

    SqliteTool::output(databasePath(), refused.mends);
    chooseFromMenu(times, 1, QStringLiteral("删除"));
    ASSERT_EQ(times->rowCount(), 1);
    EXPECT_EQ(text(times, 0, 0), QStringLiteral("正常"));
    chooseFromMenu(times, 0, QStringLiteral("删除"));
    EXPECT_EQ(times->rowCount(), 0);
    // Deleting clears the valid flag and keeps the record: both lines are still there, with their
    // states unchanged.
    EXPECT_EQ(stored(), "1|0|0\n2|1|0");
    EXPECT_EQ(messages.size(), 1);
}

} // namespace

namespace {

// The grid and algorithmic-order tabs against their engines, over the
// account acc7 (id 7) of the fixture's trader data.
class LocalCondOrderListViewEngineTest : public LocalCondOrderListViewTest
{
protected:
    void SetUp() override
    {
        LocalCondOrderListViewTest::SetUp();
        AccountModel account;
        account.id = 7;
        account.accountName = QStringLiteral("acc7");
        traders.addAccount(account);
        // The status is addressed by the account id as text, "7", which has to match the id given
        // above. The account must be known before its status can be set.
        traders.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Normal);
    }

    // The account id is the same for every grid made here and only the name varies, so a grid
    // named "other" differs from the logged-in account by name alone. A cycleNum of 0 is displayed
    // as 无限 and triggerPriceType 2 as 未知.
    static GridCondModel gridOrder(const char *accountName)
    {
        GridCondModel grid;
        grid.accountId = QStringLiteral("7");
        grid.accountName = QString::fromLatin1(accountName);
        grid.instrumentid = QStringLiteral("rb2405");
        grid.triggerPriceType = 2;
        grid.isAllTraded = true;
        grid.buyParam = 3;
        grid.sellParam = 4;
        grid.cycleNum = 0;
        return grid;
    }
};

TEST_F(LocalCondOrderListViewEngineTest, GridOrdersStartStopModifyAndDelete)
{
    QTableWidget *grids = table("gridCondTable");
    ASSERT_TRUE(grid->addGridCondInfo(gridOrder("acc7")));
    ASSERT_TRUE(grid->addGridCondInfo(gridOrder("other")));
    ASSERT_EQ(grids->rowCount(), 2);
    EXPECT_EQ(text(grids, 0, 0), QStringLiteral("停止"));
    EXPECT_EQ(foreground(grids, 0, 0), RowText::stoppedColour());
    EXPECT_EQ(text(grids, 0, 1), QStringLiteral("acc7"));
    EXPECT_EQ(text(grids, 0, 3), QStringLiteral("未知"));
    EXPECT_EQ(text(grids, 0, 4), QStringLiteral("是"));
    EXPECT_EQ(text(grids, 0, 7), QStringLiteral("无限"));

    grids->selectRow(0);
    EXPECT_EQ(menuEntries(grids, "gridCondMenu"), (QStringList{"启动", "修改", "删除"}));
    // The entry is hidden for a stopped grid but can still be triggered. The refusal becomes the
    // first of the messages compared below; 启动 on the next line then really starts the grid.
    action("gridCondMenu", QStringLiteral("停止"))->trigger();
    action("gridCondMenu", QStringLiteral("启动"))->trigger();
    EXPECT_EQ(text(grids, 0, 0), QStringLiteral("运行中"));
    EXPECT_EQ(foreground(grids, 0, 0), RowText::runningColour());
    // A running and a stopped grid read on their rows.
    {
        view->resize(1600, 500);
        view->show();
        child<QTabWidget>(*view, "tabWidget")->setCurrentWidget(grids->parentWidget());
        ASSERT_TRUE(waitFor([&] { return grids->isVisible(); }));
        QSet<QRgb> colours;
        expectOrdinaryRowsRead(grids, colours);
        EXPECT_EQ(colours, (QSet<QRgb>{RowText::runningColour().rgb(), RowText::stoppedColour().rgb()}));
        // Row 0 is selected again for the actions that follow, whatever selection the colour check
        // left behind.
        grids->selectRow(0);
    }
    EXPECT_EQ(menuEntries(grids, "gridCondMenu"), (QStringList{"停止", "修改", "删除"}));
    // Both actions are refused while the grid runs, each with its own message, and the grid goes
    // on running.
    action("gridCondMenu", QStringLiteral("启动"))->trigger();
    action("gridCondMenu", QStringLiteral("修改"))->trigger();

    // The account name does not match the trader data's.
    grids->selectRow(1);
    // This grid carries the right account id but the name "other", so the refusal rests on the
    // name. It stays stopped.
    action("gridCondMenu", QStringLiteral("启动"))->trigger();
    EXPECT_EQ(text(grids, 1, 0), QStringLiteral("停止"));
    EXPECT_EQ(messages, (QStringList{"修改|网格单已停止，无法重复操作", "修改|网格单正在运行，无法重复启动",
                                     "修改|网格单正在运行，禁止修改",
                                     "错误|启动失败，\n 账号不匹配，只能启动本账号的网格单"}));

    // A stopped order opens the modify dialog.
    bool opened = false;
    // Has to be set up before 修改 is triggered, as the modal dialog blocks the call until it is
    // answered.
    answerNextModal(QStringLiteral("LocalGridOrderConfirmDialogClass"), [&opened](QDialog &dialog) {
        opened = true;
        dialog.reject();
    });
    action("gridCondMenu", QStringLiteral("修改"))->trigger();
    EXPECT_TRUE(opened);

    // Deleting the running order: No keeps it running, Yes stops and deletes it.
    grids->selectRow(0);
    answerYes = false;
    action("gridCondMenu", QStringLiteral("删除"))->trigger();
    EXPECT_EQ(grids->rowCount(), 2);
    // The engine is asked as well as the table: after No the grid must still be running there, not
    // just be listed.
    EXPECT_TRUE(grid->gridConds().at(0).isStart);
    answerYes = true;
    action("gridCondMenu", QStringLiteral("删除"))->trigger();
    EXPECT_EQ(questions, (QStringList{"删除|网格单正在运行，是否停止并删除?", "删除|网格单正在运行，是否停止并删除?"}));
    // The row goes once the store answers that the deletion is stored.
    EXPECT_EQ(grids->rowCount(), 2);
    // The deletion is completed by the store. Until its answer has been processed the row count
    // stays at 2, so checking for removal before this call would be too early.
    settleStore();
    ASSERT_EQ(grids->rowCount(), 1);
    EXPECT_EQ(grid->gridConds().size(), 1);

    // A stopped order goes without a question; its stop fails and is logged.
    LogCapture log;
    // Row 0 is now the grid of "other", which moved up when the first row went.
    grids->selectRow(0);
    action("gridCondMenu", QStringLiteral("删除"))->trigger();
    settleStore();
    EXPECT_EQ(grids->rowCount(), 0);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(log.count(QStringLiteral("删除网格单-停止失败！")), 1);

    // The engine does not hold the order: the row stays.
    messages.clear();
    // Announced to the table by signal alone, so the engine knows no grid with id 999. Its other
    // values cover two more texts: cycleNum 5 reads "5" and triggerPriceType 1 reads 委托价.
    GridCondModel unknown = gridOrder("acc7");
    unknown.id = 999;
    unknown.cycleNum = 5;
    unknown.triggerPriceType = 1;
    emit grid->signalAddTableWidget(unknown);
    EXPECT_EQ(text(grids, 0, 3), QStringLiteral("委托价"));
    EXPECT_EQ(text(grids, 0, 7), QStringLiteral("5"));
    grids->selectRow(0);
    action("gridCondMenu", QStringLiteral("删除"))->trigger();
    settleStore();
    EXPECT_EQ(grids->rowCount(), 1);
    EXPECT_EQ(messages, QStringList{"错误|网格单删除失败！"});
}

TEST_F(LocalCondOrderListViewEngineTest, AlgorithmicOrderPausesAndStopsWhilePaused)
{
    QTableWidget *orders = table("StrategyTable");
    StrategyModel model;
    model.strategyType = QStringLiteral("随机冰山");
    model.param = QStringLiteral("2;2;对");
    model.order.instrumentId = QStringLiteral("rb2405");
    model.order.accountKey = QStringLiteral("7");
    model.order.accountName = QStringLiteral("acc7");
    model.order.volume = 4;
    strategyEngine->addStrategy(model);
    ASSERT_EQ(orders->rowCount(), 1);
    // The row may first show an earlier status. The running state is reported through the event
    // loop, which waitFor keeps turning.
    ASSERT_TRUE(waitFor([&] { return text(orders, 0, 0) == QStringLiteral("运行中"); }));
    EXPECT_EQ(foreground(orders, 0, 0), RowText::runningColour());
    EXPECT_EQ(text(orders, 0, 1), QStringLiteral("随机冰山"));
    EXPECT_EQ(text(orders, 0, 2), QStringLiteral("acc7"));
    EXPECT_EQ(text(orders, 0, 4), QStringLiteral("买 开仓"));
    EXPECT_EQ(text(orders, 0, 6), QStringLiteral("0/4"));

    orders->selectRow(0);
    EXPECT_EQ(menuEntries(orders, "strategyMenu"), (QStringList{"暂停", "停止", "显示日志"}));
    // Refused because the order is already running, and it adds the first of the three messages.
    action("strategyMenu", QStringLiteral("启动"))->trigger();
    // Answering No asks the question but leaves the order running; the second attempt, with Yes,
    // pauses it. These two make up the two questions counted at the end, so stopping asks none.
    answerYes = false;
    action("strategyMenu", QStringLiteral("暂停"))->trigger();
    answerYes = true;
    action("strategyMenu", QStringLiteral("暂停"))->trigger();
    ASSERT_TRUE(waitFor([&] { return text(orders, 0, 0) == QStringLiteral("暂停"); }));
    EXPECT_EQ(foreground(orders, 0, 0), RowText::pausedColour());
    EXPECT_EQ(menuEntries(orders, "strategyMenu"), (QStringList{"启动", "停止", "显示日志"}));
    action("strategyMenu", QStringLiteral("暂停"))->trigger();

    // Stopped straight from the pause.
    action("strategyMenu", QStringLiteral("停止"))->trigger();
    ASSERT_TRUE(waitFor([&] { return text(orders, 0, 0) == QStringLiteral("已停止"); }));
    EXPECT_EQ(foreground(orders, 0, 0), RowText::stoppedColour());
    // The order is already stopped, so this second stop is refused and gives the last message.
    action("strategyMenu", QStringLiteral("停止"))->trigger();
    EXPECT_EQ(messages, (QStringList{"启动|算法单状态无法启动", "启动|算法单状态无法暂停",
                                     "修改|算法单已停止，无法重复操作"}));
    EXPECT_EQ(questions.size(), 2);

    // The log column shows the last line; the dialog shows them all.
    const QString lastLine = text(orders, 0, 7);
    EXPECT_FALSE(lastLine.isEmpty());
    QString shown;
    answerNextModal(QStringLiteral("ShowStringDialogClass"), [&shown](QDialog &dialog) {
        shown = qobject_cast<ShowStringDialog *>(&dialog)->shownText();
        dialog.accept();
    });
    action("strategyMenu", QStringLiteral("显示日志"))->trigger();
    EXPECT_TRUE(shown.endsWith(lastLine)) << shown.toStdString();
    // At least one line break means that the dialog shows more than the single line the cell has
    // room for.
    EXPECT_GT(shown.count(QLatin1Char('\n')), 0);
}

// A stopped order's row keeps its reason readable: the run-log cell's
// tooltip holds it and the cell's last line whole, however narrow the column.
TEST_F(LocalCondOrderListViewTest, StoppedAlgorithmicOrderRowTellsWhyInItsLogTooltip)
{
    QTableWidget *orders = table("StrategyTable");
    StrategyModel model;
    model.id = 6;
    model.status = StrategyStatus_Running;
    model.order.volume = 6;
    model.logs = QStringList{QStringLiteral("[10:00:00] 策略开始运行")};
    emit strategyEngine->signalAddTableWidget(model);
    EXPECT_EQ(orders->item(0, 7)->toolTip(), QStringLiteral("[10:00:00] 策略开始运行"));

    const QString last = QStringLiteral("[10:02:03] 策略收到成交推送，进度： 3/6");
    model.status = StrategyStatus_Stopped;
    model.stopReason = QStringLiteral("交易状态异常，停止策略");
    model.tradedVolume = 3;
    // The line with the reason is followed by two more, so the cell, which shows the last line, no
    // longer tells why the order stopped. The tooltip therefore puts stopReason ahead of that last
    // line.
    model.logs << QStringLiteral("[10:01:00] 交易状态异常，停止策略") << QStringLiteral("[10:01:00] 策略已经停止") << last;
    emit strategyEngine->signalUpdateTableWidget(model);
    EXPECT_EQ(text(orders, 0, 0), QStringLiteral("已停止"));
    EXPECT_EQ(text(orders, 0, 6), QStringLiteral("3/6"));
    EXPECT_EQ(text(orders, 0, 7), last);
    EXPECT_EQ(orders->item(0, 7)->toolTip(), QStringLiteral("停止原因：交易状态异常，停止策略\n") + last);
}

TEST_F(LocalCondOrderListViewTest, AlgorithmicOrderRowsWithoutLog)
{
    QTableWidget *orders = table("StrategyTable");
    StrategyModel model;
    model.id = 5;
    model.status = StrategyStatus_NotStarted;
    model.order.direction = LOCTradeDirectionType_Sell;
    model.order.offset = LOCTradeOffsetType_CloseYesterday;
    model.createTime = QTime(9, 1, 2);
    emit strategyEngine->signalAddTableWidget(model);
    EXPECT_EQ(text(orders, 0, 0), QStringLiteral("未开始"));
    EXPECT_EQ(foreground(orders, 0, 0), RowText::notStartedColour());
    EXPECT_EQ(text(orders, 0, 4), QStringLiteral("卖 平昨"));
    EXPECT_EQ(text(orders, 0, 7), QString());
    EXPECT_EQ(text(orders, 0, 8), QStringLiteral("09:01:02"));
    orders->selectRow(0);
    EXPECT_EQ(menuEntries(orders, "strategyMenu"), (QStringList{"暂停", "停止", "显示日志"}));
    // The menu lists 暂停 for an order that has not started, yet the slot refuses it. Visibility of
    // an entry is thus no promise that the action will be accepted.
    action("strategyMenu", QStringLiteral("暂停"))->trigger();
    EXPECT_EQ(messages, QStringList{"启动|算法单状态无法暂停"});
    // The starting value tells a dialog that never opened apart from one that showed an empty log,
    // which is what is expected here.
    QString shown = QStringLiteral("<not shown>");
    answerNextModal(QStringLiteral("ShowStringDialogClass"), [&shown](QDialog &dialog) {
        shown = qobject_cast<ShowStringDialog *>(&dialog)->shownText();
        dialog.accept();
    });
    action("strategyMenu", QStringLiteral("显示日志"))->trigger();
    EXPECT_EQ(shown, QString());
}

// Every kind of order reads in every state, on a row unselected (white or
// grey) and selected: each text stands out from its row, a state in its own
// colour where that reads, and the selection from the rows around it.
TEST_F(LocalCondOrderListViewTest, EveryTextOfARowReads)
{
    view->resize(1600, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto *tabs = child<QTabWidget>(*view, "tabWidget");
    // The colours of the rows selected, and unselected.
    QSet<QRgb> colours;
    QSet<QRgb> ordinary;
    // Brings the table's page to the front, then gathers the text colours of the unselected rows
    // before those of the selected ones. The sets are added to and not cleared here, so the caller
    // clears them before each new group of tables.
    const auto selectEachRow = [&](QTableWidget *rows) {
        tabs->setCurrentWidget(rows->parentWidget());
        ASSERT_TRUE(waitFor([&] { return rows->isVisible(); }));
        expectOrdinaryRowsRead(rows, ordinary);
        expectEverySelectedRowReads(rows, 0, colours);
    };

    const StrategyStatus statuses[] = {StrategyStatus_NotStarted, StrategyStatus_Running, StrategyStatus_Paused,
                                       StrategyStatus_Stopped, StrategyStatus_Finished};
    for (StrategyStatus status : statuses) {
        StrategyModel model;
        model.id = status + 1;
        model.status = status;
        model.strategyType = QStringLiteral("TWAP");
        model.order.accountName = QStringLiteral("880001");
        model.order.instrumentId = QStringLiteral("rb2405");
        model.order.volume = 4;
        model.param = QStringLiteral("60;1");
        model.logs = QStringList{QStringLiteral("[10:00:00] 策略开始运行")};
        emit strategyEngine->signalAddTableWidget(model);
    }
    QTableWidget *strategies = table("StrategyTable");
    ASSERT_EQ(strategies->rowCount(), 5);
    selectEachRow(strategies);
    // Five statuses give five different colours. The finished order is the one in
    // triggeredColour(), the other four having colours named after their own status.
    EXPECT_EQ(colours, (QSet<QRgb>{RowText::notStartedColour().rgb(), RowText::runningColour().rgb(),
                                   RowText::pausedColour().rgb(), RowText::stoppedColour().rgb(),
                                   RowText::triggeredColour().rgb()}));
    // Selecting a row must not cost a state its colour, so both sets have to be equal.
    EXPECT_EQ(ordinary, colours);

    colours.clear();
    ordinary.clear();
    // Covers the five roll-over states 0 to 4, with ids starting at 1 so that each has a row of
    // its own.
    for (int state = 0; state <= 4; ++state) {
        PositionStrategyModel model;
        model.id = state + 1;
        model.state = state;
        model.closeAccountName = QStringLiteral("880001");
        model.openAccountName = QStringLiteral("880001");
        model.closeInstrumentId = QStringLiteral("rb2405");
        model.openInstrumentId = QStringLiteral("rb2410");
        model.volume = 10;
        emit rollOver->signalAddTableWidget(model);
    }
    QTableWidget *rolls = table("PositionStrategyTable");
    ASSERT_EQ(rolls->rowCount(), 5);
    selectEachRow(rolls);
    EXPECT_EQ(colours.size(), 5);
    EXPECT_EQ(ordinary, colours);

    // The price and time orders, the last of each in the state the engine
    // reported.
    colours.clear();
    ordinary.clear();
    emit price->signalInitTableWidget(
        {priceOrder(1, LocalCondOrderState_Normal), priceOrder(2, LocalCondOrderState_Paused),
         priceOrder(3, LocalCondOrderState_Triggered), priceOrder(4, LocalCondOrderState_Expired),
         priceOrder(5, LocalCondOrderState_Normal)});
    // Order 5 was built as normal and gets its state by report. That makes it the row with
    // reportedStateColour(), beside order 3, which was built as triggered.
    emit price->signalStatePriceCondOrder(5, LocalCondOrderState_Triggered, QStringLiteral("报单被拒绝：资金不足"));
    selectEachRow(table("tableWidget"));
    emit time->signalInitTableWidget({timeOrder(1, LocalCondOrderState_Normal), timeOrder(2, LocalCondOrderState_Paused),
                                      timeOrder(3, LocalCondOrderState_Triggered),
                                      timeOrder(4, LocalCondOrderState_Normal)});
    // The sets still hold the colours of the price orders, so the comparison below is made over
    // both tables together.
    emit time->signalStateTimeCondOrder(4, LocalCondOrderState_Expired, QString());
    selectEachRow(table("timeCondOrderTable"));
    EXPECT_EQ(colours, (QSet<QRgb>{RowText::runningColour().rgb(), RowText::pausedColour().rgb(),
                                   RowText::triggeredColour().rgb(), RowText::stoppedColour().rgb(),
                                   RowText::reportedStateColour().rgb()}));
    EXPECT_EQ(ordinary, colours);
}

TEST_F(LocalCondOrderListViewTest, RollOverProgressAndRequests)
{
    QTableWidget *rolls = table("PositionStrategyTable");
    // The state and the done volume are left at their defaults, which read 未开始 and "0/10".
    // Direction '0' is shown as 卖-买, the closing side first, and the hedge types '1' and '3' as
    // 投机/保值. With nothing traded the average price is "--".
    PositionStrategyModel model;
    model.id = 1;
    model.closeAccountName = QStringLiteral("A01");
    model.openAccountName = QStringLiteral("A02");
    model.closeInstrumentId = QStringLiteral("rb2405");
    model.openInstrumentId = QStringLiteral("rb2410");
    model.closeHedge = LOCTradeHedgeType('1');
    model.openHedge = LOCTradeHedgeType('3');
    model.direction = LOCTradeDirectionType('0');
    model.volume = 10;
    model.basisOrInterval = 2.5;
    model.maxVolumePerOrder = 5;
    emit rollOver->signalAddTableWidget(model);
    ASSERT_EQ(rolls->rowCount(), 1);
    EXPECT_EQ(text(rolls, 0, 0), QStringLiteral("未开始"));
    EXPECT_EQ(foreground(rolls, 0, 0), RowText::notStartedColour());
    EXPECT_EQ(text(rolls, 0, 1), QStringLiteral("A01-A02"));
    EXPECT_EQ(text(rolls, 0, 2), QStringLiteral("rb2405-rb2410"));
    EXPECT_EQ(text(rolls, 0, 3), QStringLiteral("直接移仓"));
    EXPECT_EQ(text(rolls, 0, 4), QStringLiteral("2.5"));
    EXPECT_EQ(text(rolls, 0, 8), QStringLiteral("--"));
    EXPECT_EQ(text(rolls, 0, 10), QStringLiteral("0/10"));
    EXPECT_EQ(text(rolls, 0, 15), QStringLiteral("卖-买"));
    EXPECT_EQ(text(rolls, 0, 16), QStringLiteral("投机/保值"));

    rolls->selectRow(0);
    EXPECT_EQ(menuEntries(rolls, "positionStrategyMenu"), (QStringList{"暂停", "停止"}));
    // An order that has not started cannot be resumed, so this gives a message and no request. The
    // pause answered with No then asks its question and sends nothing either.
    action("positionStrategyMenu", QStringLiteral("启动"))->trigger();
    answerYes = false;
    action("positionStrategyMenu", QStringLiteral("暂停"))->trigger();
    EXPECT_TRUE(rollOverRequests.isEmpty());
    answerYes = true;
    action("positionStrategyMenu", QStringLiteral("暂停"))->trigger();

    model.state = 2;
    model.doneVolume = 3;
    model.averagePrice = 351.456;
    model.memo = QStringLiteral("note");
    // The update also carries a new limit per order, yet column 5 is expected to keep 5. An update
    // refreshes the progress (state, average price, done volume, memo) and not the terms the
    // roll-over was entered with.
    model.maxVolumePerOrder = 99;
    emit rollOver->signalUpdateTableWidget(model);
    EXPECT_EQ(text(rolls, 0, 0), QStringLiteral("暂停"));
    // Two decimals are shown: 351.456 is rounded to 351.46.
    EXPECT_EQ(text(rolls, 0, 8), QStringLiteral("351.46"));
    EXPECT_EQ(text(rolls, 0, 10), QStringLiteral("3/10"));
    EXPECT_EQ(text(rolls, 0, 14), QStringLiteral("note"));
    EXPECT_EQ(text(rolls, 0, 5), QStringLiteral("5"));
    EXPECT_EQ(menuEntries(rolls, "positionStrategyMenu"), (QStringList{"启动", "停止"}));
    // No engine answers, so the row stays paused through all three actions. 启动 sends "1 resume",
    // 暂停 is refused because the row already reads 暂停, and 停止 sends "1 stop".
    action("positionStrategyMenu", QStringLiteral("启动"))->trigger();
    action("positionStrategyMenu", QStringLiteral("暂停"))->trigger();
    action("positionStrategyMenu", QStringLiteral("停止"))->trigger();

    model.state = 4;
    model.endTime = QTime(14, 0, 0);
    emit rollOver->signalUpdateTableWidget(model);
    EXPECT_EQ(text(rolls, 0, 0), QStringLiteral("已停止"));
    EXPECT_EQ(foreground(rolls, 0, 0), RowText::stoppedColour());
    EXPECT_EQ(text(rolls, 0, 13), QStringLiteral("14:00:00"));
    // Refused because the row is stopped: it adds the third message and no request.
    action("positionStrategyMenu", QStringLiteral("停止"))->trigger();

    EXPECT_EQ(rollOverRequests, (QStringList{"1 pause", "1 resume", "1 stop"}));
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(messages, (QStringList{"启动|移仓状态无法启动", "启动|移仓状态无法暂停", "修改|移仓已停止，无法重复操作"}));
}

} // namespace

namespace {

// The roll-over engine on its own thread: its reports reach the table only
// on the GUI thread, and a stop asked from the menu comes back as the
// stopped row.
TEST_F(LocalCondOrderListViewTest, RollOverEngineReportsReachTheTableQueued)
{
    // A queued connection copies its arguments, and Qt can do that just for types known to its
    // meta-type system. Without the registration a report from another thread could not be
    // delivered.
    qRegisterMetaType<PositionStrategyModel>("PositionStrategyModel");
    LocalPositionStrategyManager::Services engineServices;
    engineServices.traderData = &traders;
    engineServices.tradeEngine = &tradeEngine;
    engineServices.instruments = &instruments;
    engineServices.products = &products;
    // Accepts each registration without subscribing to anything; the insert and cancel hooks below
    // likewise do nothing, so no quotes or trade answers come from these hooks.
    engineServices.registrar = [](IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback) {
        return true;
    };
    engineServices.insert = [](const QString &, const QString &, LOCTradeDirectionType, LOCTradeOffsetType, double,
                               int, int, LOCTradeOrderPriceType, LOCTradeHedgeType, LOCTradeCommandCallback) {};
    engineServices.cancel = [](const QString &, const QString &, LOCTradeCommandCallback) {};
    // A fixed time of day makes the end time predictable: the stopped row must read 10:00:00. The
    // monotonic clock stands still as well, so intervals measured with it are zero.
    engineServices.timeOfDay = [] { return QTime(10, 0, 0); };
    engineServices.monotonicMs = [] { return qint64(0); };
    // Declared before the list that points to it, so it is destroyed after that list.
    LocalPositionStrategyManager engine(engineServices);
    LocalCondOrderListView::Services given;
    static_cast<CondOrderDialogServices &>(given) = services();
    given.rollOverEngine = &engine;
    given.strategyEngine = strategyEngine.get();
    // The list is built before the engine is started, so its connections exist by the time the
    // first report is sent.
    LocalCondOrderListView live(given);
    engine.init();

    // The account is unknown: the engine keeps the roll-over paused.
    PositionStrategyModel model;
    model.closeTradeId = QStringLiteral("1");
    model.closeAccountName = QStringLiteral("acc1");
    model.closeInstrumentId = QStringLiteral("rb2405");
    model.openTradeId = QStringLiteral("1");
    model.openAccountName = QStringLiteral("acc1");
    model.openInstrumentId = QStringLiteral("m2405");
    model.volume = 4;
    model.maxVolumePerOrder = 2;
    ASSERT_NE(engine.addPositionStrategy(model), 0u);
    QTableWidget *rolls = child<QTableWidget>(live, "PositionStrategyTable");
    // The row must not be there yet: addPositionStrategy returns before the report is delivered,
    // and the report waits for this thread's event loop, which waitFor runs on the next line.
    EXPECT_EQ(rolls->rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return rolls->rowCount() == 1; }));
    EXPECT_EQ(text(rolls, 0, 0), QStringLiteral("暂停"));
    EXPECT_EQ(text(rolls, 0, 10), QStringLiteral("0/4"));
    EXPECT_EQ(text(rolls, 0, 14), QStringLiteral("移仓启动失败：合约/账号状态无法交易"));

    rolls->selectRow(0);
    // The action() helper searches the fixture's own view, so the menu of this second list is
    // looked up directly. actions() includes hidden entries, which puts 停止 third, after 启动 and 暂停.
    live.findChild<QMenu *>(QStringLiteral("positionStrategyMenu"))->actions().at(2)->trigger();
    // The stop travels to the engine and back as a report, so the row changes some time after the
    // trigger and has to be waited for.
    ASSERT_TRUE(waitFor([&] { return text(rolls, 0, 0) == QStringLiteral("已停止"); }));
    EXPECT_EQ(text(rolls, 0, 13), QStringLiteral("10:00:00"));
    EXPECT_EQ(text(rolls, 0, 1), QStringLiteral("acc1-acc1"));
}

} // namespace
