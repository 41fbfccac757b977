/*
 * Shows algorithmic orders in a table and turns menu choices into requests to the strategy
 * manager. Reports flow in through Rows::follow, which keeps m_strategies and the table rows in
 * step by index and calls setRow or updateRow to write the cells. Requests flow out by emitting
 * the manager's signalchangeStatus with the order's id; no handler changes a row itself, so a new
 * status appears only once the manager reports it.
 */
#include "localCondOrder/CondOrderStrategyTab.h"

#include "coreWidgets/ShowStringDialog.h"
#include "localCondOrder/CondOrderListBoxes.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/CondOrderTableRows.h"
#include "localCondOrder/CondOrderTableSetup.h"
#include "localStrategy/LocalStrategyManager.h"
#include "util/CodeText.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>

namespace {

using Rows = CondOrderTableRows;
using RowText = CondOrderRowText;

} // namespace

CondOrderStrategyTab::CondOrderStrategyTab(QTableWidget *table, LocalStrategyManager &engine,
                                           const CondOrderListBoxes &boxes)
    : m_table(table), m_engine(engine), m_boxes(boxes)
{
    // The position in this list is the column number that setRow and updateRow write to, so
    // inserting or moving a column means renumbering both.
    m_menu = CondOrderTableSetup::setUp(table,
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
                                        "strategyMenu", boxes.dialogParent());
    // Actions are picked by position, in the order the texts were passed to setUp: 0 start, 1
    // pause, 2 stop, 3 show log. Reordering the texts alone would connect them to the wrong
    // handlers.
    const QList<QAction *> actions = m_menu->actions();
    m_start = actions.at(0);
    m_pause = actions.at(1);
    connect(m_start, &QAction::triggered, this, &CondOrderStrategyTab::start);
    connect(m_pause, &QAction::triggered, this, &CondOrderStrategyTab::pause);
    connect(actions.at(2), &QAction::triggered, this, &CondOrderStrategyTab::stop);
    connect(actions.at(3), &QAction::triggered, this, &CondOrderStrategyTab::showLog);
    connect(table, &QTableWidget::customContextMenuRequested, this, &CondOrderStrategyTab::menuRequested);

    // Connected after setUp, so the columns exist before a report writes a row. The lambdas use
    // this and a reference to m_strategies; passing this as context ends the connections when the
    // tab is destroyed.
    Rows::follow(engine, this, table, m_strategies, [this](const StrategyModel &model, int row) { setRow(model, row); },
                 [this](const StrategyModel &model, int row) { updateRow(model, row); });
}

// Writes a whole row for an initial or added record. Type, account, contract, side, parameters and
// creation time are written only here, so a later update that changed one of them would not show.
void CondOrderStrategyTab::setRow(const StrategyModel &model, int row)
{
    QColor colour;
    const QString status = RowText::strategyStatus(model.status, &colour);
    m_table->setItem(row, 0, Rows::colouredItem(status, colour));
    m_table->setItem(row, 1, Rows::textItem(QStringLiteral("%1").arg(model.strategyType)));
    m_table->setItem(row, 2, Rows::textItem(QStringLiteral("%1").arg(model.order.accountName)));
    m_table->setItem(row, 3, Rows::textItem(QStringLiteral("%1").arg(model.order.instrumentId)));
    m_table->setItem(row, 4,
                     Rows::textItem(QStringLiteral("%1 %2").arg(
                         model.order.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"),
                         offsetFlagText(model.order.offset))));
    m_table->setItem(row, 5, Rows::textItem(model.param));
    m_table->setItem(row, 8, Rows::textItem(RowText::time(model.createTime)));
    // Fills the cells that change during the run: progress, log, start and stop time.
    updateRow(model, row);
}

void CondOrderStrategyTab::updateRow(const StrategyModel &model, int row)
{
    QColor colour;
    const QString status = RowText::strategyStatus(model.status, &colour);
    // setItem deletes the item it replaces, so pointers to a row's old cells must not be kept
    // across an update.
    m_table->setItem(row, 0, Rows::colouredItem(status, colour));
    // Traded over ordered volume: 3 filled of 10 reads "3/10".
    m_table->setItem(row, 6, Rows::textItem(QStringLiteral("%1/%2").arg(model.tradedVolume).arg(model.order.volume)));
    QTableWidgetItem *log = Rows::textItem(RowText::strategyLogLine(model));
    log->setToolTip(RowText::strategyLogTip(model));
    m_table->setItem(row, 7, log);
    m_table->setItem(row, 9, Rows::textItem(RowText::time(model.startTime)));
    m_table->setItem(row, 10, Rows::textItem(RowText::time(model.stopTime)));
}

void CondOrderStrategyTab::menuRequested()
{
    const int row = Rows::selectedRow(m_table);
    // Without a selected row the two entries keep the visibility of the previous opening; the
    // handlers then find no order and do nothing.
    if (row >= 0 && row < m_strategies.size()) {
        // Relies on the numeric order of the status values: from Paused upwards the menu offers
        // start, below it pause. An ended order can thus offer start, which start() refuses
        // because it tests for the exact status.
        const bool pausedOrOver = m_strategies.at(row).status >= StrategyStatus_Paused;
        m_start->setVisible(pausedOrOver);
        m_pause->setVisible(!pausedOrOver);
    }
    CondOrderListBoxes::openMenu(m_menu);
}

void CondOrderStrategyTab::start()
{
    StrategyModel model;
    if (!Rows::selectedOrder(m_table, m_strategies, &model))
        return;
    // The status is read from the mirror at the click, as it may have changed since the menu was
    // opened.
    if (model.status != StrategyStatus_Paused) {
        m_boxes.refuse(QStringLiteral("启动"), QStringLiteral("算法单状态无法启动"));
        return;
    }
    // Requests use their own constants (Run, Pause, Stop), distinct in name from the statuses the
    // rows are compared with (Running, Paused, Stopped).
    emit m_engine.signalchangeStatus(model.id, StrategyStatus_Run);
}

void CondOrderStrategyTab::pause()
{
    StrategyModel model;
    if (!Rows::selectedOrder(m_table, m_strategies, &model))
        return;
    if (model.status != StrategyStatus_Running) {
        m_boxes.refuse(QStringLiteral("启动"), QStringLiteral("算法单状态无法暂停"));
        return;
    }
    if (m_boxes.confirmPause())
        emit m_engine.signalchangeStatus(model.id, StrategyStatus_Pause);
}

// Sends the request without asking first, unlike pause(). Statuses numbered above Paused count as
// ended and are refused.
void CondOrderStrategyTab::stop()
{
    StrategyModel model;
    if (!Rows::selectedOrder(m_table, m_strategies, &model))
        return;
    // A paused order is stopped as it is; it need not run again first.
    if (model.status > StrategyStatus_Paused) {
        m_boxes.refuse(QStringLiteral("修改"), QStringLiteral("算法单已停止，无法重复操作"));
        return;
    }
    emit m_engine.signalchangeStatus(model.id, StrategyStatus_Stop);
}

void CondOrderStrategyTab::showLog()
{
    StrategyModel model;
    if (!Rows::selectedOrder(m_table, m_strategies, &model))
        return;
    // exec() runs a nested event loop in which queued reports may change m_strategies. The dialog
    // is given the log of the local copy, so it depends on no list element that could be replaced
    // meanwhile.
    ShowStringDialog dialog(QStringLiteral("日志"), model.logs, m_boxes.dialogParent());
    dialog.exec();
}
