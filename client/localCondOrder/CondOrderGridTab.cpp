/*
 * Keeps a table and the list m_grids in step, row for row, with the grids the engine reports, and
 * turns the context menu's entries into calls on that engine. A menu action copies the selected
 * grid out of the list, checks whether it is running and then acts by its id. Starting and
 * stopping are answered at once by a bool, while a deletion is answered later through a callback,
 * which takes the row out. The row index links table and list, so both must be changed together.
 */
#include "localCondOrder/CondOrderGridTab.h"

#include "db/StoreRefusal.h"
#include "localCondOrder/CondOrderListBoxes.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/CondOrderTableRows.h"
#include "localCondOrder/CondOrderTableSetup.h"
#include "localCondOrder/LocalGridOrderConfirmDialog.h"
#include "localCondOrder/manager/LocalGridCondManager.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTableWidget>

#include <easylogging++.h>

namespace {

using Rows = CondOrderTableRows;
using RowText = CondOrderRowText;

} // namespace

CondOrderGridTab::CondOrderGridTab(QTableWidget *table, LocalGridCondManager &engine,
                                   const CondOrderListBoxes &boxes)
    : m_table(table), m_engine(engine), m_boxes(boxes)
{
    // A column's place in this list is the number setRow and updateRow write to, so inserting or
    // moving a column means renumbering them.
    m_menu = CondOrderTableSetup::setUp(table,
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
                                        "gridCondMenu", boxes.dialogParent());
    // The actions are taken by position, in the order of the menu texts above; a new entry in
    // between would shift the connections below.
    const QList<QAction *> actions = m_menu->actions();
    m_start = actions.at(0);
    m_stop = actions.at(1);
    connect(m_start, &QAction::triggered, this, &CondOrderGridTab::start);
    connect(m_stop, &QAction::triggered, this, &CondOrderGridTab::stop);
    connect(actions.at(2), &QAction::triggered, this, &CondOrderGridTab::change);
    connect(actions.at(3), &QAction::triggered, this, &CondOrderGridTab::remove);
    connect(table, &QTableWidget::customContextMenuRequested, this, &CondOrderGridTab::menuRequested);

    // setRow fills a whole row and updateRow just the cells that change while a grid lives. The
    // lists and the table are handed over together, since the row number is the index into
    // m_grids.
    Rows::follow(engine, this, table, m_grids, [this](const GridCondModel &model, int row) { setRow(model, row); },
                 [this](const GridCondModel &model, int row) { updateRow(model, row); });
    connect(&engine, &LocalGridCondManager::signalStoredGridsUnread, this, &CondOrderGridTab::showNotLoaded);
    // The signal tells of later changes only, so the state at construction is asked for once here.
    showNotLoaded(engine.storedGridsUnread());
}

void CondOrderGridTab::showNotLoaded(bool unread)
{
    // The account column carries why: the grid table has no memo column.
    Rows::showNotLoaded(m_table, m_grids.size(), 1, unread, m_engine.notLoadedText());
}

// Account and instrument are written here alone; the remaining columns go through updateRow, so a
// new row and a changed one look the same.
void CondOrderGridTab::setRow(const GridCondModel &grid, int row)
{
    m_table->setItem(row, 1, Rows::textItem(grid.accountName));
    m_table->setItem(row, 2, Rows::textItem(grid.instrumentid));
    updateRow(grid, row);
}

void CondOrderGridTab::updateRow(const GridCondModel &grid, int row)
{
    const QColor colour = grid.isStart ? RowText::runningColour() : RowText::stoppedColour();
    Rows::rewriteCell(m_table, row, 0, grid.isStart ? QStringLiteral("运行中") : QStringLiteral("停止"), &colour);
    // Stays in the cell for a trigger type other than 0 (trade price) or 1 (order price).
    QString trigger = QStringLiteral("未知");
    if (grid.triggerPriceType == 0)
        trigger = QStringLiteral("成交价");
    else if (grid.triggerPriceType == 1)
        trigger = QStringLiteral("委托价");
    Rows::rewriteCell(m_table, row, 3, trigger);
    Rows::rewriteCell(m_table, row, 4, grid.isAllTraded ? QStringLiteral("是") : QStringLiteral("否"));
    Rows::rewriteCell(m_table, row, 5, QString::number(grid.buyParam));
    Rows::rewriteCell(m_table, row, 6, QString::number(grid.sellParam));
    // A cycle count of 0 means no limit and is shown as "无限"; 5 is shown as "5".
    Rows::rewriteCell(m_table, row, 7, grid.cycleNum == 0 ? QStringLiteral("无限") : QString::number(grid.cycleNum));
}

void CondOrderGridTab::menuRequested()
{
    const int row = Rows::selectedRow(m_table);
    // The table can show a row with no grid behind it, such as "未加载", so the row is checked
    // against the list and not against the table. Without a grid the two entries keep the
    // visibility they had.
    if (row >= 0 && row < m_grids.size()) {
        const bool running = m_grids.at(row).isStart;
        m_stop->setVisible(running);
        m_start->setVisible(!running);
    }
    CondOrderListBoxes::openMenu(m_menu);
}

void CondOrderGridTab::start()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(m_table, m_grids, &grid))
        return;
    // The menu was set up from the state when it opened; the state is checked again on the grid
    // copied now.
    if (grid.isStart) {
        m_boxes.refuse(QStringLiteral("修改"), QStringLiteral("网格单正在运行，无法重复启动"));
        return;
    }
    if (!m_engine.StartGridCond(grid.id))
        m_boxes.refuse(QStringLiteral("错误"), QStringLiteral("启动失败，\n 账号不匹配，只能启动本账号的网格单"));
}

void CondOrderGridTab::stop()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(m_table, m_grids, &grid))
        return;
    if (!grid.isStart) {
        m_boxes.refuse(QStringLiteral("修改"), QStringLiteral("网格单已停止，无法重复操作"));
        return;
    }
    if (!m_engine.StopGridCond(grid.id))
        m_boxes.refuse(QStringLiteral("错误"), QStringLiteral("网格单停止失败"));
}

void CondOrderGridTab::change()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(m_table, m_grids, &grid))
        return;
    if (grid.isStart) {
        m_boxes.refuse(QStringLiteral("修改"), QStringLiteral("网格单正在运行，禁止修改"));
        return;
    }
    // Works on the local copy, which lives until the modal dialog closes, so a list that changes
    // meanwhile does not pull the grid away from it.
    LocalGridOrderConfirmDialog dialog(grid, m_boxes.dialogParent(), m_boxes.dialogServices());
    dialog.exec();
}

void CondOrderGridTab::remove()
{
    GridCondModel grid;
    if (!Rows::selectedOrder(m_table, m_grids, &grid))
        return;
    // The question is put for a running grid only; No leaves it running and undeleted. A stopped
    // grid goes on without one.
    if (grid.isStart && !m_boxes.confirm(QStringLiteral("删除"), QStringLiteral("网格单正在运行，是否停止并删除?")))
        return;
    if (!m_engine.StopGridCond(grid.id))
        LOG(INFO) << "删除网格单-停止失败！";
    // The store may answer after the tab is gone. The guarded pointer is then null and the answer
    // is dropped; the id is copied because the local grid ends with this method.
    QPointer<CondOrderGridTab> self(this);
    const qint64 id = grid.id;
    m_engine.deleteGridCondInfo(id, [self, id](bool stored, const QString &words) {
        if (self)
            self->removed(id, stored, words);
    });
}

void CondOrderGridTab::removed(qint64 id, bool stored, const QString &words)
{
    // Nothing was taken out before the answer, so after a refusal the row simply stays.
    if (!stored) {
        m_boxes.refuse(QStringLiteral("错误"), StoreRefusal::shown(QStringLiteral("网格单删除失败！"), words));
        return;
    }
    // The list may have changed while the store worked; find the row again.
    const int index = Rows::indexById(m_grids, id);
    // Not in the list any more: the row has gone already and there is nothing left to take out.
    if (index < 0)
        return;
    // One index serves both removals; leaving out either would make later rows point at the wrong
    // grid.
    m_table->removeRow(index);
    m_grids.removeAt(index);
}
