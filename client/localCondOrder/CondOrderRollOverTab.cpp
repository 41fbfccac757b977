/*
 * Shows the roll-over orders of the engine in a table, row for row with the list m_rollOvers, and
 * lets the trader start, pause and stop the selected one. The menu's methods copy the selected
 * order, check its state number and then emit one of the engine's own signals with the order's id.
 * They change neither the table nor the list themselves; rows are rewritten through the callbacks
 * given to the follower. The checks treat states below 2 as running, 2 as paused and 3 or more as
 * over.
 */
#include "localCondOrder/CondOrderRollOverTab.h"

#include "localCondOrder/CondOrderListBoxes.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/CondOrderTableRows.h"
#include "localCondOrder/CondOrderTableSetup.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "util/CodeText.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>

namespace {

using Rows = CondOrderTableRows;
using RowText = CondOrderRowText;

} // namespace

CondOrderRollOverTab::CondOrderRollOverTab(QTableWidget *table, LocalPositionStrategyManager &engine,
                                           const CondOrderListBoxes &boxes)
    : m_table(table), m_engine(engine), m_boxes(boxes)
{
    // The place in this list is the column number used in setRow and updateRow: "状态" is 0, "备注"
    // 14, "类型" 16. A column put in between shifts the numbers after it.
    m_menu = CondOrderTableSetup::setUp(table,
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
                                        "positionStrategyMenu", boxes.dialogParent());
    // Taken by position, so these indexes must follow the order of the menu texts: start, pause,
    // stop.
    const QList<QAction *> actions = m_menu->actions();
    m_start = actions.at(0);
    m_pause = actions.at(1);
    connect(m_start, &QAction::triggered, this, &CondOrderRollOverTab::start);
    connect(m_pause, &QAction::triggered, this, &CondOrderRollOverTab::pause);
    connect(actions.at(2), &QAction::triggered, this, &CondOrderRollOverTab::stop);
    connect(table, &QTableWidget::customContextMenuRequested, this, &CondOrderRollOverTab::menuRequested);

    // The follower gets the table and the list together, with setRow for a whole row and updateRow
    // for the part that moves while the order works.
    Rows::follow(
        engine, this, table, m_rollOvers, [this](const PositionStrategyModel &model, int row) { setRow(model, row); },
        [this](const PositionStrategyModel &model, int row) { updateRow(model, row); });
}

// Writes the cells that hold the order's terms and leaves state, averages, progress, end time and
// memo to updateRow, which it calls last; without that call a new row would have empty cells.
void CondOrderRollOverTab::setRow(const PositionStrategyModel &model, int row)
{
    // Both names go into one arg call, which replaces the two marks in a single pass; a "%2"
    // inside the first name is not taken for a mark. The closing side stands first, as in the
    // instrument column.
    m_table->setItem(row, 1, Rows::textItem(QStringLiteral("%1-%2").arg(model.closeAccountName, model.openAccountName)));
    m_table->setItem(row, 2,
                     Rows::textItem(QStringLiteral("%1-%2").arg(model.closeInstrumentId, model.openInstrumentId)));
    // Type 0 is the direct roll-over; another value is shown as the one by basis.
    m_table->setItem(row, 3,
                     Rows::textItem(model.rollType != 0 ? QStringLiteral("基差移仓") : QStringLiteral("直接移仓")));
    // Six significant digits without trailing zeros: 2.50 is shown as 2.5, 0.1234567 as 0.123457,
    // and 1234567 as 1.23457e+06.
    m_table->setItem(row, 4, Rows::textItem(QString::number(model.basisOrInterval, 'g', 6)));
    m_table->setItem(row, 5, Rows::textItem(QString::number(model.maxVolumePerOrder)));
    m_table->setItem(row, 6, Rows::textItem(QString::number(model.maxChaseCount)));
    m_table->setItem(row, 7, Rows::textItem(QString::number(model.chaseOverTicks)));
    m_table->setItem(row, 11, Rows::textItem(RowText::time(model.creationTime)));
    m_table->setItem(row, 12, Rows::textItem(RowText::time(model.startTime)));
    // The text names the closing trade first, then the opening one; direction '0' gives sell, then
    // buy.
    m_table->setItem(row, 15,
                     Rows::textItem(model.direction == LOCTradeDirectionType('0') ? QStringLiteral("卖-买")
                                                                                  : QStringLiteral("买-卖")));
    m_table->setItem(
        row, 16,
        Rows::textItem(QStringLiteral("%1/%2").arg(hedgeFlagText(model.closeHedge), hedgeFlagText(model.openHedge))));
    updateRow(model, row);
}

void CondOrderRollOverTab::updateRow(const PositionStrategyModel &model, int row)
{
    QColor colour;
    const QString state = RowText::rollOverState(model.state, &colour);
    // rollOverState returns the text and sets the colour through the pointer, so it has to run
    // before the cell is made. setItem puts a new item in the cell and the table deletes the old
    // one, so no pointer to a cell's item may be kept across an update.
    m_table->setItem(row, 0, Rows::colouredItem(state, colour));
    m_table->setItem(row, 8, Rows::textItem(RowText::average(model.averagePrice)));
    m_table->setItem(row, 9, Rows::textItem(RowText::average(model.slippage)));
    // Done volume over ordered volume: 3 of 10 is shown as "3/10".
    m_table->setItem(row, 10, Rows::textItem(QStringLiteral("%1/%2").arg(model.doneVolume).arg(model.volume)));
    m_table->setItem(row, 13, Rows::textItem(RowText::time(model.endTime)));
    m_table->setItem(row, 14, Rows::textItem(model.memo));
}

void CondOrderRollOverTab::menuRequested()
{
    const int row = Rows::selectedRow(m_table);
    if (row >= 0 && row < m_rollOvers.size()) {
        // Start and pause exclude each other. An order that is over, state 3 or more, also gets
        // the start entry, and start then refuses it. The stop entry stays visible in every state.
        const bool pausedOrOver = m_rollOvers.at(row).state >= 2;
        m_start->setVisible(pausedOrOver);
        m_pause->setVisible(!pausedOrOver);
    }
    CondOrderListBoxes::openMenu(m_menu);
}

void CondOrderRollOverTab::start()
{
    PositionStrategyModel model;
    if (!Rows::selectedOrder(m_table, m_rollOvers, &model))
        return;
    // Only a paused order can be started again, so the test is for exactly 2.
    if (model.state != 2) {
        m_boxes.refuse(QStringLiteral("启动"), QStringLiteral("移仓状态无法启动"));
        return;
    }
    // The flag is the pause wish: false resumes the order, true in pause halts it.
    emit m_engine.signalUpdatePositionStrategy(model.id, false);
}

void CondOrderRollOverTab::pause()
{
    PositionStrategyModel model;
    if (!Rows::selectedOrder(m_table, m_rollOvers, &model))
        return;
    // Covers a paused order as well as one that is over; states 0 and 1 pass.
    if (model.state >= 2) {
        m_boxes.refuse(QStringLiteral("启动"), QStringLiteral("移仓状态无法暂停"));
        return;
    }
    // Asked after the state check, so the trader is not questioned about a pause that would be
    // refused. On No nothing is sent.
    if (m_boxes.confirmPause())
        emit m_engine.signalUpdatePositionStrategy(model.id, true);
}

void CondOrderRollOverTab::stop()
{
    PositionStrategyModel model;
    if (!Rows::selectedOrder(m_table, m_rollOvers, &model))
        return;
    // A paused order, state 2, can still be stopped; from 3 on there is nothing left to stop.
    if (model.state >= 3) {
        m_boxes.refuse(QStringLiteral("修改"), QStringLiteral("移仓已停止，无法重复操作"));
        return;
    }
    // Sent without a question, unlike a pause. The row is not taken out here.
    emit m_engine.signalDeletePositionStrategy(model.id);
}
