#include "localCondOrder/LocalCondOrderListView.h"

#include "coreWidgets/ShowStringDialog.h"
#include "form/market/ItemDelegate.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/CondOrderTableRows.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localCondOrder/LocalGridOrderConfirmDialog.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "util/CodeText.h"
#include "util/UiScale.h"

#include "ui_LocalCondOrderListView.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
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

QString currentThreadText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

const QString pauseQuestion = QStringLiteral("暂停操作不会进行撤单，需要手动处理委托，是否继续暂停?");

} // namespace

LocalCondOrderListView::LocalCondOrderListView(QWidget *parent) : LocalCondOrderListView(Services(), parent) {}

LocalCondOrderListView::LocalCondOrderListView(Services givenServices, QWidget *parent)
    : QWidget(parent), services(std::move(givenServices)), ui(std::make_unique<Ui::LocalCondOrderListViewClass>())
{
    ui->setupUi(this);
    setUpPriceTab();
    setUpTimeTab();
    connectPriceAndTimeEngines();
    setUpStrategyTab();
    setUpGridTab();
    setUpRollOverTab();
}

LocalCondOrderListView::~LocalCondOrderListView() = default;

LocalPriceCondOrderManager &LocalCondOrderListView::priceEngine() const
{
    return services.priceCondEngine();
}

LocalTimeCondOrderManager &LocalCondOrderListView::timeEngine() const
{
    return services.timeCondEngine();
}

LocalGridCondManager &LocalCondOrderListView::gridEngine() const
{
    return services.gridCondEngine();
}

LocalPositionStrategyManager &LocalCondOrderListView::rollOverEngine() const
{
    return services.rollOverEngine ? *services.rollOverEngine : *LocalPositionStrategyManager::instance();
}

LocalStrategyManager &LocalCondOrderListView::strategyEngine() const
{
    return services.strategyEngine ? *services.strategyEngine : *LocalStrategyManager::instance();
}

QMenu *LocalCondOrderListView::setUpTable(QTableWidget *table, const QList<Column> &columns,
                                          const QStringList &actions, const char *menuName)
{
    table->setItemDelegate(new ItemDelegate(table, false));
    QStringList labels;
    for (const Column &column : columns)
        labels << QString::fromUtf8(column.header);
    table->setColumnCount(labels.size());
    table->setHorizontalHeaderLabels(labels);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setHidden(true);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 0; i < columns.size(); ++i) {
        table->setColumnWidth(i, static_cast<int>(columns.at(i).width * uiScaleFactor));
        table->setColumnHidden(i, columns.at(i).hidden);
        QTableWidgetItem *header = table->horizontalHeaderItem(i);
        QFont font = header->font();
        font.setBold(true);
        font.setPointSize(10);
        header->setFont(font);
    }
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setHighlightSections(false);

    auto *menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(menuName));
    for (const QString &text : actions)
        menu->addAction(new QAction(text, this));
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    return menu;
}

void LocalCondOrderListView::refuse(const QString &title, const QString &text)
{
    services.message(this, QMessageBox::Critical, title, text);
}

bool LocalCondOrderListView::confirm(const QString &title, const QString &text)
{
    if (services.confirm)
        return services.confirm(this, title, text);
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

bool LocalCondOrderListView::modificationRefused(LocalCondOrderState state)
{
    if (state == LocalCondOrderState_Triggered) {
        refuse(QStringLiteral("条件单修改"), QStringLiteral("条件单已触发，禁止修改"));
        return true;
    }
    // The engine no longer holds an expired order: a change would be lost.
    if (state == LocalCondOrderState_Expired) {
        refuse(QStringLiteral("条件单修改"), QStringLiteral("条件单已过期，禁止修改"));
        return true;
    }
    return false;
}

void LocalCondOrderListView::openMenu(QMenu *menu)
{
    menu->exec(QCursor::pos());
}

// Price and time tabs.

void LocalCondOrderListView::setUpPriceTab()
{
    priceCondOrderMenu = setUpTable(ui->tableWidget,
                                    {{"状态", 90, false},
                                     {"条件", 300, false},
                                     {"下单价格", 130, false},
                                     {"下单数量", 130, false},
                                     {"类型", 90, false},
                                     {"自动撤单", 90, true},
                                     {"重新下单", 90, true},
                                     {"有效期", 90, false},
                                     {"名称", 90, false},
                                     {"创建时间", 130, false},
                                     {"备注", 90, false}},
                                    {QStringLiteral("启动"), QStringLiteral("暂停"), QStringLiteral("修改"),
                                     QStringLiteral("删除")},
                                    "priceCondOrderMenu");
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
    timeCondOrderMenu = setUpTable(ui->timeCondOrderTable,
                                   {{"状态", 90, false},
                                    {"条件", 300, false},
                                    {"下单价格", 130, false},
                                    {"下单数量", 130, false},
                                    {"止损/浮动/止盈", 90, true},
                                    {"自动撤单", 90, true},
                                    {"重新下单", 90, true},
                                    {"有效期", 90, false},
                                    {"名称", 90, false},
                                    {"创建时间", 130, false},
                                    {"备注", 90, false}},
                                   {QStringLiteral("启动"), QStringLiteral("修改"), QStringLiteral("删除")},
                                   "timeCondOrderMenu");
    // An order the engine paused (refused for want of funds, or again and
    // again) waits for the trader to start it.
    startTimeCondOrderAction = timeCondOrderMenu->actions().at(0);
    updateTimeCondOrderAction = timeCondOrderMenu->actions().at(1);
    deleteTimeCondOrderAction = timeCondOrderMenu->actions().at(2);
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
    LocalTimeCondOrderManager *time = &timeEngine();
    connect(time, &LocalTimeCondOrderManager::signalInitTableWidget, this,
            &LocalCondOrderListView::slotInitTimeCondOrderTableWidget);
    connect(time, &LocalTimeCondOrderManager::signalAddTimeCondOrder, this,
            &LocalCondOrderListView::slotAddTimeCondOrder);
    connect(time, &LocalTimeCondOrderManager::signalUpdateTimeCondOrder, this,
            &LocalCondOrderListView::slotUpdateTimeCondOrder);
    connect(time, &LocalTimeCondOrderManager::signalStateTimeCondOrder, this,
            &LocalCondOrderListView::slotStateTimeCondOrder);
    connect(time, &LocalTimeCondOrderManager::signalDeleteTimeCondOrder, this,
            &LocalCondOrderListView::timeCondOrderDeleted);
}

void LocalCondOrderListView::setPriceCondOrderRow(const LocalPriceCondOrderModel &order, int row)
{
    QTableWidget *table = ui->tableWidget;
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

void LocalCondOrderListView::updatePriceCondOrderRow(const LocalPriceCondOrderModel &order, int row)
{
    QTableWidget *table = ui->tableWidget;
    QColor colour;
    const QString state = RowText::priceState(order.condOrderState, &colour);
    if (colour.isValid())
        Rows::rewriteCell(table, row, 0, state, &colour);
    Rows::rewriteCell(table, row, 1, RowText::priceCondition(order));
    Rows::rewriteCell(table, row, 2, RowText::orderPrice(order, true, order.priceTick));
    Rows::rewriteCell(table, row, 3, RowText::orderSide(order));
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
    table->setItem(row, 1, Rows::textItem(order.instrumentId + QStringLiteral(" 时间到达 %1").arg(order.time)));
    table->setItem(row, 2, Rows::textItem(RowText::orderPrice(order, false, 0)));
    table->setItem(row, 3, Rows::textItem(RowText::orderSide(order)));
    for (int column = 4; column <= 6; ++column)
        table->setItem(row, column, Rows::textItem(QString()));
    table->setItem(row, 7, Rows::textItem(RowText::validity(order.validType)));
    table->setItem(row, 8, Rows::textItem(order.instrumentId));
    table->setItem(row, 9, Rows::textItem(order.creationTime));
    table->setItem(row, timeMemoColumn, Rows::textItem(QString()));
}

void LocalCondOrderListView::updateTimeCondOrderRow(const LocalTimeCondOrderModel &order, int row)
{
    QTableWidget *table = ui->timeCondOrderTable;
    // A start or a pause is an update of the state.
    if (order.condOrderState == LocalCondOrderState_Normal || order.condOrderState == LocalCondOrderState_Paused)
        Rows::markReportedState(table->item(row, 0), order.condOrderState);
    Rows::rewriteCell(table, row, 1, order.instrumentId + QStringLiteral(" 时间到达 %1").arg(order.time));
    Rows::rewriteCell(table, row, 3, RowText::orderSide(order));
    if (table->item(row, 7))
        table->item(row, 7)->setText(RowText::validity(order.validType));
}

void LocalCondOrderListView::slotInitTableWidget(QList<LocalPriceCondOrderModel> orders)
{
    qDebug() << "LocalCondOrderListView线程id:" << currentThreadText();
    LOG(DEBUG) << "LocalCondOrderListView_threadId:" << currentThreadText();
    Rows::applyInitialList(
        ui->tableWidget, priceCondOrderList, orders,
        [this](const LocalPriceCondOrderModel &order, int row) { setPriceCondOrderRow(order, row); });
}

void LocalCondOrderListView::slotAddPriceCondOrder(LocalPriceCondOrderModel order)
{
    LOG(DEBUG) << "slotAddPriceCondOrder_threadID" << currentThreadText();
    const int row = priceCondOrderList.size();
    ui->tableWidget->insertRow(row);
    setPriceCondOrderRow(order, row);
    priceCondOrderList.append(order);
}

void LocalCondOrderListView::slotUpdatePriceCondOrder(LocalPriceCondOrderModel order)
{
    Rows::applyUpdate(priceCondOrderList, order,
                      [this](const LocalPriceCondOrderModel &model, int row) { updatePriceCondOrderRow(model, row); });
}

void LocalCondOrderListView::slotDeletePriceCondOrder(int id)
{
    const int index = Rows::indexById(priceCondOrderList, id);
    if (index < 0)
        return;
    ui->tableWidget->removeRow(index);
    priceCondOrderList.removeAt(index);
}

void LocalCondOrderListView::slotStatePriceCondOrder(int id, LocalCondOrderState state, QString memo)
{
    const int index = Rows::indexById(priceCondOrderList, id);
    if (index < 0) {
        LOG(INFO) << "在因价格条件单触发引起修改触发状态时，未能找到有效的id";
        return;
    }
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
        if (row >= 0 && row < priceCondOrderList.size() && !rows.contains(row))
            rows.append(row);
    }
    for (int row : rows) {
        LocalPriceCondOrderModel order = priceCondOrderList.at(row);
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
    LocalCondOrderConfirmDialog dialog(order, this, services);
    dialog.exec();
}

void LocalCondOrderListView::deletePriceCondOrderActionTriggeredSlot()
{
    LocalPriceCondOrderModel order;
    if (Rows::selectedOrder(ui->tableWidget, priceCondOrderList, &order))
        emit priceEngine().signalDeleteLocalPriceCondOrderModel(order.id);
}

void LocalCondOrderListView::priceCondOrderTableMenuRequestedSlot(QPoint)
{
    const int row = Rows::selectedRow(ui->tableWidget);
    if (row >= 0 && row < priceCondOrderList.size()) {
        const LocalCondOrderState state = priceCondOrderList.at(row).condOrderState;
        StartPriceCondOrderAction->setVisible(state == LocalCondOrderState_Paused);
        PausePriceCondOrderAction->setVisible(state == LocalCondOrderState_Normal);
    }
    openMenu(priceCondOrderMenu);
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
    const int row = Rows::selectedRow(table);
    if (row < 0 || row >= timeCondOrderList.size())
        return;
    // The row leaves the table at once but stays listed until the engine
    // answers: a failed deletion shows it again.
    table->clearSelection();
    table->setRowHidden(row, true);
    emit timeEngine().signalDeleteLocalTimeCondOrderModel(timeCondOrderList.at(row).id);
}

void LocalCondOrderListView::timeCondOrderDeleted(int id, bool deleted)
{
    const int index = Rows::indexById(timeCondOrderList, id);
    if (index < 0)
        return;
    if (deleted) {
        ui->timeCondOrderTable->removeRow(index);
        timeCondOrderList.removeAt(index);
    } else {
        ui->timeCondOrderTable->setRowHidden(index, false);
    }
}

void LocalCondOrderListView::timeCondOrderTableMenuRequestedSlot(QPoint)
{
    const int row = Rows::selectedRow(ui->timeCondOrderTable);
    if (row >= 0 && row < timeCondOrderList.size())
        startTimeCondOrderAction->setVisible(timeCondOrderList.at(row).condOrderState == LocalCondOrderState_Paused);
    openMenu(timeCondOrderMenu);
}

void LocalCondOrderListView::startTimeCondOrder()
{
    LocalTimeCondOrderModel order;
    if (!Rows::selectedOrder(ui->timeCondOrderTable, timeCondOrderList, &order)
        || order.condOrderState != LocalCondOrderState_Paused)
        return;
    order.condOrderState = LocalCondOrderState_Normal;
    emit timeEngine().signalUpdateLocalTimeCondOrderModel(order);
}

// Algorithm tab.

void LocalCondOrderListView::setUpStrategyTab()
{
    strategyMenu = setUpTable(ui->StrategyTable,
                              {{"状态", 80, false},
                               {"算法类型", 100, false},
                               {"账号", 100, false},
                               {"合约", 120, false},
                               {"方向", 90, false},
                               {"算法参数", 300, false},
                               {"执行进度", 90, false},
                               {"运行日志", 300, false},
                               {"创建时间", 90, false},
                               {"开始时间", 90, false},
                               {"终止时间", 90, false}},
                              {QStringLiteral("启动"), QStringLiteral("暂停"), QStringLiteral("停止"),
                               QStringLiteral("显示日志")},
                              "strategyMenu");
    const QList<QAction *> actions = strategyMenu->actions();
    startStrategyAction = actions.at(0);
    pauseStrategyAction = actions.at(1);
    stopStrategyAction = actions.at(2);
    connect(startStrategyAction, &QAction::triggered, this, &LocalCondOrderListView::startStrategy);
    connect(pauseStrategyAction, &QAction::triggered, this, &LocalCondOrderListView::pauseStrategy);
    connect(stopStrategyAction, &QAction::triggered, this, &LocalCondOrderListView::stopStrategy);
    connect(actions.at(3), &QAction::triggered, this, &LocalCondOrderListView::showStrategyLog);
    connect(ui->StrategyTable, &QTableWidget::customContextMenuRequested, this,
            &LocalCondOrderListView::strategyMenuRequested);

    LocalStrategyManager *engine = &strategyEngine();
    connect(engine, &LocalStrategyManager::signalInitTableWidget, this, [this](QList<StrategyModel> models) {
        Rows::applyInitialList(ui->StrategyTable, strategyList, models,
                               [this](const StrategyModel &model, int row) { setStrategyRow(model, row); });
    });
    connect(engine, &LocalStrategyManager::signalAddTableWidget, this, [this](StrategyModel model) {
        Rows::appendRow(ui->StrategyTable, strategyList, model,
                        [this](const StrategyModel &added, int row) { setStrategyRow(added, row); });
    });
    connect(engine, &LocalStrategyManager::signalUpdateTableWidget, this, [this](StrategyModel model) {
        Rows::applyUpdate(strategyList, model,
                          [this](const StrategyModel &updated, int row) { updateStrategyRow(updated, row); });
    });
}

void LocalCondOrderListView::setStrategyRow(const StrategyModel &model, int row)
{
    QTableWidget *table = ui->StrategyTable;
    QColor colour;
    const QString status = RowText::strategyStatus(model.status, &colour);
    table->setItem(row, 0, Rows::colouredItem(status, colour));
    table->setItem(row, 1, Rows::textItem(QStringLiteral("%1").arg(model.strategyType)));
    table->setItem(row, 2, Rows::textItem(QStringLiteral("%1").arg(model.order.accountName)));
    table->setItem(row, 3, Rows::textItem(QStringLiteral("%1").arg(model.order.instrumentId)));
    table->setItem(row, 4,
                   Rows::textItem(QStringLiteral("%1 %2").arg(
                       model.order.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"),
                       offsetFlagText(model.order.offset))));
    table->setItem(row, 5, Rows::textItem(model.param));
    table->setItem(row, 8, Rows::textItem(RowText::time(model.createTime)));
    updateStrategyRow(model, row);
}

void LocalCondOrderListView::updateStrategyRow(const StrategyModel &model, int row)
{
    QTableWidget *table = ui->StrategyTable;
    QColor colour;
    const QString status = RowText::strategyStatus(model.status, &colour);
    table->setItem(row, 0, Rows::colouredItem(status, colour));
    table->setItem(row, 6, Rows::textItem(QStringLiteral("%1/%2").arg(model.tradedVolume).arg(model.order.volume)));
    QTableWidgetItem *log = Rows::textItem(RowText::strategyLogLine(model));
    log->setToolTip(RowText::strategyLogTip(model));
    table->setItem(row, 7, log);
    table->setItem(row, 9, Rows::textItem(RowText::time(model.startTime)));
    table->setItem(row, 10, Rows::textItem(RowText::time(model.stopTime)));
}

void LocalCondOrderListView::strategyMenuRequested()
{
    const int row = Rows::selectedRow(ui->StrategyTable);
    if (row >= 0 && row < strategyList.size()) {
        const bool pausedOrOver = strategyList.at(row).status >= StrategyStatus_Paused;
        startStrategyAction->setVisible(pausedOrOver);
        pauseStrategyAction->setVisible(!pausedOrOver);
    }
    openMenu(strategyMenu);
}

void LocalCondOrderListView::startStrategy()
{
    StrategyModel model;
    if (!Rows::selectedOrder(ui->StrategyTable, strategyList, &model))
        return;
    if (model.status != StrategyStatus_Paused) {
        refuse(QStringLiteral("启动"), QStringLiteral("算法单状态无法启动"));
        return;
    }
    emit strategyEngine().signalchangeStatus(model.id, StrategyStatus_Run);
}

void LocalCondOrderListView::pauseStrategy()
{
    StrategyModel model;
    if (!Rows::selectedOrder(ui->StrategyTable, strategyList, &model))
        return;
    if (model.status != StrategyStatus_Running) {
        refuse(QStringLiteral("启动"), QStringLiteral("算法单状态无法暂停"));
        return;
    }
    if (confirm(QStringLiteral("暂停"), pauseQuestion))
        emit strategyEngine().signalchangeStatus(model.id, StrategyStatus_Pause);
}

void LocalCondOrderListView::stopStrategy()
{
    StrategyModel model;
    if (!Rows::selectedOrder(ui->StrategyTable, strategyList, &model))
        return;
    // A paused order is stopped as it is; it need not run again first.
    if (model.status > StrategyStatus_Paused) {
        refuse(QStringLiteral("修改"), QStringLiteral("算法单已停止，无法重复操作"));
        return;
    }
    emit strategyEngine().signalchangeStatus(model.id, StrategyStatus_Stop);
}

void LocalCondOrderListView::showStrategyLog()
{
    StrategyModel model;
    if (!Rows::selectedOrder(ui->StrategyTable, strategyList, &model))
        return;
    ShowStringDialog dialog(QStringLiteral("日志"), model.logs, this);
    dialog.exec();
}

// Grid tab.

void LocalCondOrderListView::setUpGridTab()
{
    gridCondMenu = setUpTable(ui->gridCondTable,
                              {{"状态", 100, false},
                               {"账号", 100, false},
                               {"合约", 130, false},
                               {"触发基准", 150, false},
                               {"全成", 90, false},
                               {"多单参数", 90, false},
                               {"空单参数", 90, false},
                               {"循环次数", 90, false}},
                              {QStringLiteral("启动"), QStringLiteral("停止"), QStringLiteral("修改"),
                               QStringLiteral("删除")},
                              "gridCondMenu");
    const QList<QAction *> actions = gridCondMenu->actions();
    startGridCondAction = actions.at(0);
    stopGridCondAction = actions.at(1);
    updateGridCondAction = actions.at(2);
    deleteGridCondAction = actions.at(3);
    connect(startGridCondAction, &QAction::triggered, this, &LocalCondOrderListView::startGridCond);
    connect(stopGridCondAction, &QAction::triggered, this, &LocalCondOrderListView::stopGridCond);
    connect(updateGridCondAction, &QAction::triggered, this, &LocalCondOrderListView::updateGridCond);
    connect(deleteGridCondAction, &QAction::triggered, this, &LocalCondOrderListView::deleteGridCond);
    connect(ui->gridCondTable, &QTableWidget::customContextMenuRequested, this,
            &LocalCondOrderListView::gridCondMenuRequested);

    LocalGridCondManager *engine = &gridEngine();
    connect(engine, &LocalGridCondManager::signalInitTableWidget, this, [this](QList<GridCondModel> grids) {
        Rows::applyInitialList(ui->gridCondTable, gridCondList, grids,
                               [this](const GridCondModel &grid, int row) { setGridCondRow(grid, row); });
    });
    connect(engine, &LocalGridCondManager::signalAddTableWidget, this, [this](GridCondModel grid) {
        Rows::appendRow(ui->gridCondTable, gridCondList, grid,
                        [this](const GridCondModel &added, int row) { setGridCondRow(added, row); });
    });
    connect(engine, &LocalGridCondManager::signalUpdateTableWidget, this, [this](GridCondModel grid) {
        Rows::applyUpdate(gridCondList, grid,
                          [this](const GridCondModel &updated, int row) { updateGridCondRow(updated, row); });
    });
}

void LocalCondOrderListView::setGridCondRow(const GridCondModel &grid, int row)
{
    QTableWidget *table = ui->gridCondTable;
    table->setItem(row, 1, Rows::textItem(grid.accountName));
    table->setItem(row, 2, Rows::textItem(grid.instrumentid));
    updateGridCondRow(grid, row);
}

void LocalCondOrderListView::updateGridCondRow(const GridCondModel &grid, int row)
{
    QTableWidget *table = ui->gridCondTable;
    const QColor colour = grid.isStart ? RowText::runningColour() : RowText::stoppedColour();
    Rows::rewriteCell(table, row, 0, grid.isStart ? QStringLiteral("运行中") : QStringLiteral("停止"), &colour);
    QString trigger = QStringLiteral("未知");
    if (grid.triggerPriceType == 0)
        trigger = QStringLiteral("成交价");
    else if (grid.triggerPriceType == 1)
        trigger = QStringLiteral("委托价");
    Rows::rewriteCell(table, row, 3, trigger);
    Rows::rewriteCell(table, row, 4, grid.isAllTraded ? QStringLiteral("是") : QStringLiteral("否"));
    Rows::rewriteCell(table, row, 5, QString::number(grid.buyParam));
    Rows::rewriteCell(table, row, 6, QString::number(grid.sellParam));
    Rows::rewriteCell(table, row, 7, grid.cycleNum == 0 ? QStringLiteral("无限") : QString::number(grid.cycleNum));
}

void LocalCondOrderListView::gridCondMenuRequested()
{
    const int row = Rows::selectedRow(ui->gridCondTable);
    if (row >= 0 && row < gridCondList.size()) {
        const bool running = gridCondList.at(row).isStart;
        stopGridCondAction->setVisible(running);
        startGridCondAction->setVisible(!running);
    }
    openMenu(gridCondMenu);
}

void LocalCondOrderListView::startGridCond()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(ui->gridCondTable, gridCondList, &grid))
        return;
    if (grid.isStart) {
        refuse(QStringLiteral("修改"), QStringLiteral("网格单正在运行，无法重复启动"));
        return;
    }
    if (!gridEngine().StartGridCond(grid.id))
        refuse(QStringLiteral("错误"), QStringLiteral("启动失败，\n 账号不匹配，只能启动本账号的网格单"));
}

void LocalCondOrderListView::stopGridCond()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(ui->gridCondTable, gridCondList, &grid))
        return;
    if (!grid.isStart) {
        refuse(QStringLiteral("修改"), QStringLiteral("网格单已停止，无法重复操作"));
        return;
    }
    if (!gridEngine().StopGridCond(grid.id))
        refuse(QStringLiteral("错误"), QStringLiteral("网格单停止失败"));
}

void LocalCondOrderListView::updateGridCond()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(ui->gridCondTable, gridCondList, &grid))
        return;
    if (grid.isStart) {
        refuse(QStringLiteral("修改"), QStringLiteral("网格单正在运行，禁止修改"));
        return;
    }
    LocalGridOrderConfirmDialog dialog(grid, this, services);
    dialog.exec();
}

void LocalCondOrderListView::deleteGridCond()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(ui->gridCondTable, gridCondList, &grid))
        return;
    if (grid.isStart && !confirm(QStringLiteral("删除"), QStringLiteral("网格单正在运行，是否停止并删除?")))
        return;
    if (!gridEngine().StopGridCond(grid.id))
        LOG(INFO) << "删除网格单-停止失败！";
    if (!gridEngine().deleteGridCondInfo(grid.id)) {
        refuse(QStringLiteral("错误"), QStringLiteral("网格单删除失败！"));
        return;
    }
    // The stop above may have rewritten the list; find the row again.
    const int index = Rows::indexById(gridCondList, grid.id);
    if (index < 0)
        return;
    ui->gridCondTable->removeRow(index);
    gridCondList.removeAt(index);
}

// Roll-over tab.

void LocalCondOrderListView::setUpRollOverTab()
{
    positionStrategyMenu = setUpTable(ui->PositionStrategyTable,
                                      {{"状态", 90, false},
                                       {"账号", 120, false},
                                       {"合约", 120, false},
                                       {"报单方式", 90, false},
                                       {"基差/间隔(秒)", 100, false},
                                       {"单笔上限", 90, false},
                                       {"追单次数", 90, false},
                                       {"追单超价", 90, false},
                                       {"成交均价", 90, false},
                                       {"成交滑点", 90, false},
                                       {"执行进度", 100, false},
                                       {"创建时间", 100, false},
                                       {"开始时间", 100, false},
                                       {"终止时间", 100, false},
                                       {"备注", 150, false},
                                       {"买卖", 90, false},
                                       {"类型", 90, false}},
                                      {QStringLiteral("启动"), QStringLiteral("暂停"), QStringLiteral("停止")},
                                      "positionStrategyMenu");
    const QList<QAction *> actions = positionStrategyMenu->actions();
    startPositionStrategyAction = actions.at(0);
    pausePositionStrategyAction = actions.at(1);
    stopPositionStrategyAction = actions.at(2);
    connect(startPositionStrategyAction, &QAction::triggered, this, &LocalCondOrderListView::startPositionStrategy);
    connect(pausePositionStrategyAction, &QAction::triggered, this, &LocalCondOrderListView::pausePositionStrategy);
    connect(stopPositionStrategyAction, &QAction::triggered, this, &LocalCondOrderListView::stopPositionStrategy);
    connect(ui->PositionStrategyTable, &QTableWidget::customContextMenuRequested, this,
            &LocalCondOrderListView::positionStrategyMenuRequested);

    LocalPositionStrategyManager *engine = &rollOverEngine();
    connect(engine, &LocalPositionStrategyManager::signalInitTableWidget, this,
            [this](QList<PositionStrategyModel> models) {
                Rows::applyInitialList(
                    ui->PositionStrategyTable, positionStrategyList, models,
                    [this](const PositionStrategyModel &model, int row) { setPositionStrategyRow(model, row); });
            });
    connect(engine, &LocalPositionStrategyManager::signalAddTableWidget, this, [this](PositionStrategyModel model) {
        Rows::appendRow(ui->PositionStrategyTable, positionStrategyList, model,
                        [this](const PositionStrategyModel &added, int row) { setPositionStrategyRow(added, row); });
    });
    connect(engine, &LocalPositionStrategyManager::signalUpdateTableWidget, this, [this](PositionStrategyModel model) {
        Rows::applyUpdate(positionStrategyList, model, [this](const PositionStrategyModel &updated, int row) {
            updatePositionStrategyRow(updated, row);
        });
    });
}

void LocalCondOrderListView::setPositionStrategyRow(const PositionStrategyModel &model, int row)
{
    QTableWidget *table = ui->PositionStrategyTable;
    table->setItem(row, 1, Rows::textItem(QStringLiteral("%1-%2").arg(model.closeAccountName, model.openAccountName)));
    table->setItem(row, 2,
                   Rows::textItem(QStringLiteral("%1-%2").arg(model.closeInstrumentId, model.openInstrumentId)));
    table->setItem(row, 3,
                   Rows::textItem(model.rollType != 0 ? QStringLiteral("基差移仓") : QStringLiteral("直接移仓")));
    table->setItem(row, 4, Rows::textItem(QString::number(model.basisOrInterval, 'g', 6)));
    table->setItem(row, 5, Rows::textItem(QString::number(model.maxVolumePerOrder)));
    table->setItem(row, 6, Rows::textItem(QString::number(model.maxChaseCount)));
    table->setItem(row, 7, Rows::textItem(QString::number(model.chaseOverTicks)));
    table->setItem(row, 11, Rows::textItem(RowText::time(model.creationTime)));
    table->setItem(row, 12, Rows::textItem(RowText::time(model.startTime)));
    table->setItem(row, 15,
                   Rows::textItem(model.direction == LOCTradeDirectionType('0') ? QStringLiteral("卖-买")
                                                                                : QStringLiteral("买-卖")));
    table->setItem(
        row, 16,
        Rows::textItem(QStringLiteral("%1/%2").arg(hedgeFlagText(model.closeHedge), hedgeFlagText(model.openHedge))));
    updatePositionStrategyRow(model, row);
}

void LocalCondOrderListView::updatePositionStrategyRow(const PositionStrategyModel &model, int row)
{
    QTableWidget *table = ui->PositionStrategyTable;
    QColor colour;
    const QString state = RowText::rollOverState(model.state, &colour);
    table->setItem(row, 0, Rows::colouredItem(state, colour));
    table->setItem(row, 8, Rows::textItem(RowText::average(model.averagePrice)));
    table->setItem(row, 9, Rows::textItem(RowText::average(model.slippage)));
    table->setItem(row, 10, Rows::textItem(QStringLiteral("%1/%2").arg(model.doneVolume).arg(model.volume)));
    table->setItem(row, 13, Rows::textItem(RowText::time(model.endTime)));
    table->setItem(row, 14, Rows::textItem(model.memo));
}

void LocalCondOrderListView::positionStrategyMenuRequested()
{
    const int row = Rows::selectedRow(ui->PositionStrategyTable);
    if (row >= 0 && row < positionStrategyList.size()) {
        const bool pausedOrOver = positionStrategyList.at(row).state >= 2;
        startPositionStrategyAction->setVisible(pausedOrOver);
        pausePositionStrategyAction->setVisible(!pausedOrOver);
    }
    openMenu(positionStrategyMenu);
}

void LocalCondOrderListView::startPositionStrategy()
{
    PositionStrategyModel model;
    if (!Rows::selectedOrder(ui->PositionStrategyTable, positionStrategyList, &model))
        return;
    if (model.state != 2) {
        refuse(QStringLiteral("启动"), QStringLiteral("移仓状态无法启动"));
        return;
    }
    emit rollOverEngine().signalUpdatePositionStrategy(model.id, false);
}

void LocalCondOrderListView::pausePositionStrategy()
{
    PositionStrategyModel model;
    if (!Rows::selectedOrder(ui->PositionStrategyTable, positionStrategyList, &model))
        return;
    if (model.state >= 2) {
        refuse(QStringLiteral("启动"), QStringLiteral("移仓状态无法暂停"));
        return;
    }
    if (confirm(QStringLiteral("暂停"), pauseQuestion))
        emit rollOverEngine().signalUpdatePositionStrategy(model.id, true);
}

void LocalCondOrderListView::stopPositionStrategy()
{
    PositionStrategyModel model;
    if (!Rows::selectedOrder(ui->PositionStrategyTable, positionStrategyList, &model))
        return;
    if (model.state >= 3) {
        refuse(QStringLiteral("修改"), QStringLiteral("移仓已停止，无法重复操作"));
        return;
    }
    emit rollOverEngine().signalDeletePositionStrategy(model.id);
}
