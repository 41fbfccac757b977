/*
 * Mirrors the price and time conditional orders reported by their two engines in two tables, and
 * passes what the trader picks from the context menus back to those engines. Each of the two tabs
 * keeps a list of models beside its table, and an order's index in the list is also its table row,
 * so insertions and removals are made on both and the rows must not be sorted. A menu action
 * leaves the list as it is; the list changes when the engine's report arrives. The form comes
 * first in construction, then menus and tables, then the engine connections, whose slots write
 * into those tables. The grid, strategy and roll-over tabs are only built here, each from its
 * table, its engine and the shared boxes.
 */
#include "localCondOrder/LocalCondOrderListView.h"

#include "localCondOrder/CondOrderGridTab.h"
#include "localCondOrder/CondOrderRollOverTab.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/CondOrderStrategyTab.h"
#include "localCondOrder/CondOrderTableRows.h"
#include "localCondOrder/CondOrderTableSetup.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"

#include "ui_LocalCondOrderListView.h"

#include <QAction>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QThread>

#include <easylogging++.h>

#include <algorithm>
#include <utility>

namespace {

using Rows = CondOrderTableRows;
using RowText = CondOrderRowText;

// The price and time tables' memo: the reason an order is held back.
constexpr int priceMemoColumn = 10;
constexpr int timeMemoColumn = 10;

// The price and time tables' columns; only the fifth differs.
QList<CondOrderTableSetup::Column> conditionColumns(CondOrderTableSetup::Column fifth)
{
    // Eleven entries, columns 0 to 10. The row writers below address cells by these numbers, so a
    // column added or moved here needs the writers and both memo constants changed with it.
    return {{"状态", 90, false},      {"条件", 300, false},     {"下单价格", 130, false},
            {"下单数量", 130, false}, fifth,                    {"自动撤单", 90, true},
            {"重新下单", 90, true},   {"有效期", 90, false},    {"名称", 90, false},
            {"创建时间", 130, false}, {"备注", 90, false}};
}

// The thread handle is a pointer type, which QString::number does not take, hence the way through
// quintptr; the logs show the id in decimal.
QString currentThreadText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

// The Services passed on is empty: its null engine pointers make the other constructor fall back
// to the process-wide engines.
LocalCondOrderListView::LocalCondOrderListView(QWidget *parent) : LocalCondOrderListView(Services(), parent) {}

// The argument has been moved from by the time boxes is built, so boxes takes the member services.
// Members are initialised in the order of their declaration, not of this list: services has to
// stay declared before boxes in the class.
LocalCondOrderListView::LocalCondOrderListView(Services givenServices, QWidget *parent)
    : QWidget(parent),
      services(std::move(givenServices)),
      boxes(this, services, services.confirm),
      ui(std::make_unique<Ui::LocalCondOrderListViewClass>())
{
    ui->setupUi(this);
    setUpPriceTab();
    setUpTimeTab();
    // Comes after both tabs are set up, because the slots connected here write into the tables
    // laid out there.
    connectPriceAndTimeEngines();
    // The process-wide instance is asked for only when no engine was given, so a caller with its
    // own engine does not touch the singleton here. The roll-over engine below is chosen the same
    // way.
    LocalStrategyManager &strategies = services.strategyEngine ? *services.strategyEngine
                                                               : *LocalStrategyManager::instance();
    strategyTab = std::make_unique<CondOrderStrategyTab>(ui->StrategyTable, strategies, boxes);
    gridTab = std::make_unique<CondOrderGridTab>(ui->gridCondTable, services.gridCondEngine(), boxes);
    LocalPositionStrategyManager &rollOvers = services.rollOverEngine ? *services.rollOverEngine
                                                                      : *LocalPositionStrategyManager::instance();
    rollOverTab = std::make_unique<CondOrderRollOverTab>(ui->PositionStrategyTable, rollOvers, boxes);
}

// Defined here and not in the header, where the form class and the three tab classes are only
// declared: unique_ptr needs the complete types to delete them.
LocalCondOrderListView::~LocalCondOrderListView() = default;

LocalPriceCondOrderManager &LocalCondOrderListView::priceEngine() const
{
    return services.priceCondEngine();
}

LocalTimeCondOrderManager &LocalCondOrderListView::timeEngine() const
{
    return services.timeCondEngine();
}

// True means the box has been shown and the caller must stop; states other than the two tested
// pass. The state judged is that of the view's own copy, as last reported by the engine.
bool LocalCondOrderListView::modificationRefused(LocalCondOrderState state)
{
    if (state == LocalCondOrderState_Triggered) {
        boxes.refuse(QStringLiteral("条件单修改"), QStringLiteral("条件单已触发，禁止修改"));
        return true;
    }
    // The engine no longer holds an expired order: a change would be lost.
    if (state == LocalCondOrderState_Expired) {
        boxes.refuse(QStringLiteral("条件单修改"), QStringLiteral("条件单已过期，禁止修改"));
        return true;
    }
    return false;
}

// Price and time tabs.

void LocalCondOrderListView::setUpPriceTab()
{
    priceCondOrderMenu = CondOrderTableSetup::setUp(
        ui->tableWidget, conditionColumns({"类型", 90, false}),
        {QStringLiteral("启动"), QStringLiteral("暂停"), QStringLiteral("修改"), QStringLiteral("删除")},
        "priceCondOrderMenu", this);
    // The positions follow the order of the texts given above: 0 is 启动, 1 暂停, 2 修改 and 3 删除. A new
    // entry in the middle of the texts shifts the numbers here.
    const QList<QAction *> actions = priceCondOrderMenu->actions();
    StartPriceCondOrderAction = actions.at(0);
    PausePriceCondOrderAction = actions.at(1);
    updatePriceCondOrderAction = actions.at(2);
    deletePriceCondOrderAction = actions.at(3);
    // The reason an order is held back is read beside its state: at the
    // end of the row it would lie beyond the trading window's width. Only
    // the view moves it; the cells keep their columns.
    ui->tableWidget->horizontalHeader()->moveSection(priceMemoColumn, 1);
    connect(StartPriceCondOrderAction, &QAction::triggered, this,
            &LocalCondOrderListView::StartPriceCondOrderActionTriggeredSlot);
    connect(PausePriceCondOrderAction, &QAction::triggered, this,
            &LocalCondOrderListView::PausePriceCondOrderActionTriggeredSlot);
    connect(updatePriceCondOrderAction, &QAction::triggered, this,
            &LocalCondOrderListView::updatePriceCondOrderActionTriggeredSlot);
    connect(deletePriceCondOrderAction, &QAction::triggered, this,
            &LocalCondOrderListView::deletePriceCondOrderActionTriggeredSlot);
    connect(ui->tableWidget, &QTableWidget::customContextMenuRequested, this,
            &LocalCondOrderListView::priceCondOrderTableMenuRequestedSlot);
}

void LocalCondOrderListView::setUpTimeTab()
{
    timeCondOrderMenu = CondOrderTableSetup::setUp(
        ui->timeCondOrderTable, conditionColumns({"止损/浮动/止盈", 90, true}),
        {QStringLiteral("启动"), QStringLiteral("修改"), QStringLiteral("删除")}, "timeCondOrderMenu", this);
    // An order the engine paused (refused for want of funds, or again and
    // again) waits for the trader to start it.
    startTimeCondOrderAction = timeCondOrderMenu->actions().at(0);
    updateTimeCondOrderAction = timeCondOrderMenu->actions().at(1);
    deleteTimeCondOrderAction = timeCondOrderMenu->actions().at(2);
    // moveSection counts in visual positions, which equal the column numbers only while no section
    // has been moved; so it runs once, after the columns exist. Column 10 is then seen in second
    // place and 条件 in third, while item(row, 1) still means 条件.
    ui->timeCondOrderTable->horizontalHeader()->moveSection(timeMemoColumn, 1);
    connect(startTimeCondOrderAction, &QAction::triggered, this, &LocalCondOrderListView::startTimeCondOrder);
    connect(updateTimeCondOrderAction, &QAction::triggered, this,
            &LocalCondOrderListView::updateTimeCondOrderActionTriggeredSlot);
    connect(deleteTimeCondOrderAction, &QAction::triggered, this,
            &LocalCondOrderListView::deleteTimeCondOrderActionTriggeredSlot);
    connect(ui->timeCondOrderTable, &QTableWidget::customContextMenuRequested, this,
            &LocalCondOrderListView::timeCondOrderTableMenuRequestedSlot);
}

void LocalCondOrderListView::connectPriceAndTimeEngines()
{
    // The engines report from their own threads, so Qt queues these calls into the GUI thread. A
    // queued call copies its arguments, which is why the model types in these signals must be
    // known to Qt's meta-type system.
    LocalPriceCondOrderManager *price = &priceEngine();
    connect(price, &LocalPriceCondOrderManager::signalInitTableWidget, this,
            &LocalCondOrderListView::slotInitTableWidget);
    connect(price, &LocalPriceCondOrderManager::signalAddPriceCondOrder, this,
            &LocalCondOrderListView::slotAddPriceCondOrder);
    connect(price, &LocalPriceCondOrderManager::signalUpdatePriceCondOrder, this,
            &LocalCondOrderListView::slotUpdatePriceCondOrder);
    connect(price, &LocalPriceCondOrderManager::signalStatePriceCondOrder, this,
            &LocalCondOrderListView::slotStatePriceCondOrder);
    connect(price, &LocalPriceCondOrderManager::signalDeletePriceCondOrder, this,
            &LocalCondOrderListView::slotDeletePriceCondOrder);
    // Passing this as the context object makes the lambda run in the view's thread, where a box
    // may be opened, and ends the connection when the view goes.
    connect(price, &LocalPriceCondOrderManager::signalDeletePriceCondOrderRefused, this,
            [this](int, QString why) { boxes.refuse(QStringLiteral("删除"), why); });
    // The count is read from the list when the report arrives, so it is the number of orders
    // mirrored at that moment, not at connection time.
    connect(price, &LocalPriceCondOrderManager::signalStoredOrdersUnread, this, [this](bool unread, QString why) {
        Rows::showNotLoaded(ui->tableWidget, priceCondOrderList.size(), priceMemoColumn, unread, why);
    });
    LocalTimeCondOrderManager *time = &timeEngine();
    connect(time, &LocalTimeCondOrderManager::signalInitTableWidget, this,
            &LocalCondOrderListView::slotInitTimeCondOrderTableWidget);
    connect(time, &LocalTimeCondOrderManager::signalAddTimeCondOrder, this,
            &LocalCondOrderListView::slotAddTimeCondOrder);
    connect(time, &LocalTimeCondOrderManager::signalUpdateTimeCondOrder, this,
            &LocalCondOrderListView::slotUpdateTimeCondOrder);
    connect(time, &LocalTimeCondOrderManager::signalStateTimeCondOrder, this,
            &LocalCondOrderListView::slotStateTimeCondOrder);
    // A time order's row is hidden as soon as its deletion is asked for. This report or the
    // refusal below settles it: the one removes the row, the other shows it again. Without either
    // the order would stay listed but unseen.
    connect(time, &LocalTimeCondOrderManager::signalDeleteTimeCondOrder, this,
            &LocalCondOrderListView::timeCondOrderDeleted);
    connect(time, &LocalTimeCondOrderManager::signalDeleteTimeCondOrderRefused, this,
            &LocalCondOrderListView::timeCondOrderNotDeleted);
    connect(time, &LocalTimeCondOrderManager::signalStoredOrdersUnread, this, [this](bool unread, QString why) {
        Rows::showNotLoaded(ui->timeCondOrderTable, timeCondOrderList.size(), timeMemoColumn, unread, why);
    });
}

// Puts a new item into each of the eleven cells, the empty ones included, because later reports
// work on items that exist: slotStatePriceCondOrder, for one, hands on item(index, 0). The order
// comes as an argument since a newly added one is not in the list yet.
void LocalCondOrderListView::setPriceCondOrderRow(const LocalPriceCondOrderModel &order, int row)
{
    QTableWidget *table = ui->tableWidget;
    // A default QColor is invalid and stays so unless priceState sets one; the state is then
    // written as plain text.
    QColor colour;
    const QString state = RowText::priceState(order.condOrderState, &colour);
    table->setItem(row, 0, colour.isValid() ? Rows::colouredItem(state, colour) : Rows::textItem(state));
    table->setItem(row, 1, Rows::textItem(RowText::priceCondition(order)));
    table->setItem(row, 2, Rows::textItem(RowText::orderPrice(order, true, order.priceTick)));
    table->setItem(row, 3, Rows::textItem(RowText::orderSide(order)));
    table->setItem(row, 4, Rows::textItem(RowText::priceOrderType(order)));
    table->setItem(row, 5, Rows::textItem(QString()));
    table->setItem(row, 6, Rows::textItem(QString()));
    table->setItem(row, 7, Rows::textItem(RowText::validity(order.validType)));
    table->setItem(row, 8, Rows::textItem(order.instrumentId));
    table->setItem(row, 9, Rows::textItem(order.creationTime));
    table->setItem(row, priceMemoColumn, Rows::textItem(QString()));
}

// Columns 5, 6 and 10 are left alone. The memo in column 10 belongs to the state reports, so a
// changed order keeps the reason shown beside it.
void LocalCondOrderListView::updatePriceCondOrderRow(const LocalPriceCondOrderModel &order, int row)
{
    QTableWidget *table = ui->tableWidget;
    QColor colour;
    const QString state = RowText::priceState(order.condOrderState, &colour);
    // A state for which no colour is given leaves the cell's text and colour as they were.
    if (colour.isValid())
        Rows::rewriteCell(table, row, 0, state, &colour);
    Rows::rewriteCell(table, row, 1, RowText::priceCondition(order));
    Rows::rewriteCell(table, row, 2, RowText::orderPrice(order, true, order.priceTick));
    Rows::rewriteCell(table, row, 3, RowText::orderSide(order));
    // The table owns the item it is given and deletes the one it replaces, so a pointer to this
    // cell must not be kept across an update.
    table->setItem(row, 4, Rows::textItem(RowText::priceOrderType(order)));
    Rows::rewriteCell(table, row, 7, RowText::validity(order.validType));
    Rows::rewriteCell(table, row, 8, order.instrumentId);
    Rows::rewriteCell(table, row, 9, order.creationTime);
}

void LocalCondOrderListView::setTimeCondOrderRow(const LocalTimeCondOrderModel &order, int row)
{
    QTableWidget *table = ui->timeCondOrderTable;
    QColor colour;
    const QString state = RowText::timeState(order.condOrderState, &colour);
    table->setItem(row, 0, colour.isValid() ? Rows::colouredItem(state, colour) : Rows::textItem(state));
    // arg() works on the literal alone, before the instrument is put in front, so a percent sign
    // in the instrument's id could not be taken for a placeholder. For rb2410 and 09:30:00 the
    // cell reads "rb2410 时间到达 09:30:00".
    table->setItem(row, 1, Rows::textItem(order.instrumentId + QStringLiteral(" 时间到达 %1").arg(order.time)));
    table->setItem(row, 2, Rows::textItem(RowText::orderPrice(order, false, 0)));
    table->setItem(row, 3, Rows::textItem(RowText::orderSide(order)));
    // These columns have no content for a time order, but get empty items so that the row is
    // complete.
    for (int column = 4; column <= 6; ++column)
        table->setItem(row, column, Rows::textItem(QString()));
    table->setItem(row, 7, Rows::textItem(RowText::validity(order.validType)));
    table->setItem(row, 8, Rows::textItem(order.instrumentId));
    table->setItem(row, 9, Rows::textItem(order.creationTime));
    table->setItem(row, timeMemoColumn, Rows::textItem(QString()));
}

// Takes only Normal and Paused from an update; in another state the state cell keeps what it
// shows, and slotStateTimeCondOrder is the way such a state reaches an existing row.
void LocalCondOrderListView::updateTimeCondOrderRow(const LocalTimeCondOrderModel &order, int row)
{
    QTableWidget *table = ui->timeCondOrderTable;
    // A start or a pause is an update of the state.
    if (order.condOrderState == LocalCondOrderState_Normal || order.condOrderState == LocalCondOrderState_Paused)
        Rows::markReportedState(table->item(row, 0), order.condOrderState);
    Rows::rewriteCell(table, row, 1, order.instrumentId + QStringLiteral(" 时间到达 %1").arg(order.time));
    Rows::rewriteCell(table, row, 3, RowText::orderSide(order));
    // item() returns null for a cell that was never given an item.
    if (table->item(row, 7))
        table->item(row, 7)->setText(RowText::validity(order.validType));
}

void LocalCondOrderListView::slotInitTableWidget(QList<LocalPriceCondOrderModel> orders)
{
    // Both log lines record the thread the slot runs in, which has to be the GUI thread, as
    // widgets are touched next.
    qDebug() << "LocalCondOrderListView线程id:" << currentThreadText();
    LOG(DEBUG) << "LocalCondOrderListView_threadId:" << currentThreadText();
    // The lambda supplies what differs between the two tabs, namely how one order fills one row;
    // the rest is shared with the time tab's initial list.
    Rows::applyInitialList(
        ui->tableWidget, priceCondOrderList, orders,
        [this](const LocalPriceCondOrderModel &order, int row) { setPriceCondOrderRow(order, row); });
}

void LocalCondOrderListView::slotAddPriceCondOrder(LocalPriceCondOrderModel order)
{
    LOG(DEBUG) << "slotAddPriceCondOrder_threadID" << currentThreadText();
    // Taken from the list and not from the table's row count: the new row gets the index that
    // append gives its model, even if the table holds a further row below the orders.
    const int row = priceCondOrderList.size();
    // The row has to exist before its cells can be set.
    ui->tableWidget->insertRow(row);
    setPriceCondOrderRow(order, row);
    priceCondOrderList.append(order);
}

// A start, a pause or an edit shows in the list and the table only here, on the engine's report,
// and not where the action was chosen.
void LocalCondOrderListView::slotUpdatePriceCondOrder(LocalPriceCondOrderModel order)
{
    Rows::applyUpdate(priceCondOrderList, order,
                      [this](const LocalPriceCondOrderModel &model, int row) { updatePriceCondOrderRow(model, row); });
}

void LocalCondOrderListView::slotDeletePriceCondOrder(int id)
{
    // An id that is not listed is ignored, so a deletion reported twice does no harm to another
    // row.
    const int index = Rows::indexById(priceCondOrderList, id);
    if (index < 0)
        return;
    // The same index goes from the table and from the list, and what follows moves up in both:
    // with four orders, removing index 1 turns 2 and 3 into 1 and 2 on either side.
    ui->tableWidget->removeRow(index);
    priceCondOrderList.removeAt(index);
}

void LocalCondOrderListView::slotStatePriceCondOrder(int id, LocalCondOrderState state, QString memo)
{
    const int index = Rows::indexById(priceCondOrderList, id);
    // A queued state report may come after its order has left the list; it is logged and dropped.
    if (index < 0) {
        LOG(INFO) << "在因价格条件单触发引起修改触发状态时，未能找到有效的id";
        return;
    }
    // Changes the stored model in place. The context menu and modificationRefused read the state
    // from here, so the cell's new text alone would leave them deciding on the old one.
    priceCondOrderList[index].condOrderState = state;
    Rows::markReportedState(ui->tableWidget->item(index, 0), state);
    Rows::showMemo(ui->tableWidget, index, priceMemoColumn, memo);
}

void LocalCondOrderListView::slotInitTimeCondOrderTableWidget(QList<LocalTimeCondOrderModel> orders)
{
    Rows::applyInitialList(ui->timeCondOrderTable, timeCondOrderList, orders,
                           [this](const LocalTimeCondOrderModel &order, int row) { setTimeCondOrderRow(order, row); });
}

void LocalCondOrderListView::slotAddTimeCondOrder(LocalTimeCondOrderModel order)
{
    LOG(DEBUG) << "slotAddPriceCondOrder_threadID" << currentThreadText();
    // As for price orders, the list's size gives the row, which keeps row and index equal after
    // the append.
    const int row = timeCondOrderList.size();
    ui->timeCondOrderTable->insertRow(row);
    setTimeCondOrderRow(order, row);
    timeCondOrderList.append(order);
}

void LocalCondOrderListView::slotUpdateTimeCondOrder(LocalTimeCondOrderModel order)
{
    Rows::applyUpdate(timeCondOrderList, order,
                      [this](const LocalTimeCondOrderModel &model, int row) { updateTimeCondOrderRow(model, row); });
}

void LocalCondOrderListView::slotStateTimeCondOrder(int id, LocalCondOrderState state, QString memo)
{
    const int index = Rows::indexById(timeCondOrderList, id);
    if (index < 0) {
        LOG(INFO) << "在因价格条件单触发引起修改触发状态时，未能找到有效的id";
        return;
    }
    // The menu offers 启动 for a Paused order only, and judges that by this stored state.
    timeCondOrderList[index].condOrderState = state;
    Rows::markReportedState(ui->timeCondOrderTable->item(index, 0), state);
    Rows::showMemo(ui->timeCondOrderTable, index, timeMemoColumn, memo);
}

void LocalCondOrderListView::changePriceCondOrderState(LocalCondOrderState from, LocalCondOrderState to)
{
    // Each selected row once, however many of its cells are selected.
    QList<int> rows;
    for (const QTableWidgetItem *item : ui->tableWidget->selectedItems()) {
        const int row = item->row();
        // The bound is the list's size, so a selected table row without an order behind it is
        // passed over.
        if (row >= 0 && row < priceCondOrderList.size() && !rows.contains(row))
            rows.append(row);
    }
    for (int row : rows) {
        // A copy is changed and sent, and the list keeps the old state until the engine reports
        // the new one.
        LocalPriceCondOrderModel order = priceCondOrderList.at(row);
        // Of three selected orders that are Paused, Normal and Triggered, 启动 sends only the first.
        // Without this test the triggered one would go to the engine as Normal again.
        if (order.condOrderState != from)
            continue;
        order.condOrderState = to;
        priceEngine().updateLocalPriceCondOrderModel(order);
    }
}

void LocalCondOrderListView::StartPriceCondOrderActionTriggeredSlot()
{
    changePriceCondOrderState(LocalCondOrderState_Paused, LocalCondOrderState_Normal);
}

void LocalCondOrderListView::PausePriceCondOrderActionTriggeredSlot()
{
    changePriceCondOrderState(LocalCondOrderState_Normal, LocalCondOrderState_Paused);
}

void LocalCondOrderListView::updatePriceCondOrderActionTriggeredSlot()
{
    LocalPriceCondOrderModel order;
    if (!Rows::selectedOrder(ui->tableWidget, priceCondOrderList, &order))
        return;
    if (modificationRefused(order.condOrderState))
        return;
    // exec() runs its own event loop, so reports go on changing the list while the dialog is open
    // and the row may move or vanish. The dialog therefore works on a copy of the order. It
    // receives the CondOrderDialogServices part of services, and so the same engines and boxes as
    // the list.
    LocalCondOrderConfirmDialog dialog(order, this, services);
    dialog.exec();
}

void LocalCondOrderListView::deletePriceCondOrderActionTriggeredSlot()
{
    LocalPriceCondOrderModel order;
    // The row stays visible until slotDeletePriceCondOrder removes it, so a refused deletion needs
    // only its box and no restoring of the row.
    if (Rows::selectedOrder(ui->tableWidget, priceCondOrderList, &order))
        emit priceEngine().signalDeleteLocalPriceCondOrderModel(order.id);
}

void LocalCondOrderListView::priceCondOrderTableMenuRequestedSlot(QPoint)
{
    const int row = Rows::selectedRow(ui->tableWidget);
    if (row >= 0 && row < priceCondOrderList.size()) {
        // At most one of the two entries shows: 启动 for Paused, 暂停 for Normal, and neither for a
        // triggered or expired order.
        const LocalCondOrderState state = priceCondOrderList.at(row).condOrderState;
        StartPriceCondOrderAction->setVisible(state == LocalCondOrderState_Paused);
        PausePriceCondOrderAction->setVisible(state == LocalCondOrderState_Normal);
    }
    CondOrderListBoxes::openMenu(priceCondOrderMenu);
}

void LocalCondOrderListView::updateTimeCondOrderActionTriggeredSlot()
{
    LocalTimeCondOrderModel order;
    if (!Rows::selectedOrder(ui->timeCondOrderTable, timeCondOrderList, &order))
        return;
    if (modificationRefused(order.condOrderState))
        return;
    LocalCondOrderConfirmDialog dialog(order, this, services);
    dialog.exec();
}

void LocalCondOrderListView::deleteTimeCondOrderActionTriggeredSlot()
{
    QTableWidget *table = ui->timeCondOrderTable;
    // Has to be read before the selection is cleared below, after which there is no selected row
    // to find.
    const int row = Rows::selectedRow(table);
    if (row < 0 || row >= timeCondOrderList.size())
        return;
    // The row leaves the table at once but stays listed until the engine
    // answers: a failed deletion shows it again.
    table->clearSelection();
    // With the selection gone too, a later menu choice cannot act on the row that is no longer
    // seen.
    table->setRowHidden(row, true);
    emit timeEngine().signalDeleteLocalTimeCondOrderModel(timeCondOrderList.at(row).id);
}

void LocalCondOrderListView::timeCondOrderDeleted(int id)
{
    // Looked up by id because rows may have moved since the deletion was asked for: with rows 2
    // and 5 both hidden, removing row 2 makes the other one row 4.
    const int index = Rows::indexById(timeCondOrderList, id);
    if (index < 0)
        return;
    ui->timeCondOrderTable->removeRow(index);
    timeCondOrderList.removeAt(index);
}

void LocalCondOrderListView::timeCondOrderNotDeleted(int id, const QString &why)
{
    // The row is shown again only if the order is still listed; the reason is told in either case.
    const int index = Rows::indexById(timeCondOrderList, id);
    if (index >= 0)
        ui->timeCondOrderTable->setRowHidden(index, false);
    boxes.refuse(QStringLiteral("删除"), why);
}

void LocalCondOrderListView::timeCondOrderTableMenuRequestedSlot(QPoint)
{
    const int row = Rows::selectedRow(ui->timeCondOrderTable);
    if (row >= 0 && row < timeCondOrderList.size())
        startTimeCondOrderAction->setVisible(timeCondOrderList.at(row).condOrderState == LocalCondOrderState_Paused);
    CondOrderListBoxes::openMenu(timeCondOrderMenu);
}

void LocalCondOrderListView::startTimeCondOrder()
{
    LocalTimeCondOrderModel order;
    // The state is tested again here because a report may have changed it since the menu set the
    // entry's visibility. The order is filled by selectedOrder, so its state may be read only
    // after that call has succeeded.
    if (!Rows::selectedOrder(ui->timeCondOrderTable, timeCondOrderList, &order)
        || order.condOrderState != LocalCondOrderState_Paused)
        return;
    order.condOrderState = LocalCondOrderState_Normal;
    // The row shows Normal only when the engine's update comes back through
    // updateTimeCondOrderRow.
    emit timeEngine().signalUpdateLocalTimeCondOrderModel(order);
}

