/*
 * Provides the cell-level work under the tabs' tables: making items, rewriting cells, finding the
 * selected row and showing reported states, memos and the not-loaded row. The header's templates
 * keep the record lists and call setRowCount here before writing rows, because setItem needs an
 * existing row. Items handed to setItem belong to the table, which deletes them when they are
 * replaced or their row is removed.
 */
#include "localCondOrder/CondOrderTableRows.h"

#include "db/StoredListRead.h"
#include "localCondOrder/CondOrderRowText.h"

#include <QBrush>
#include <QTableWidget>

QTableWidgetItem *CondOrderTableRows::textItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

QTableWidgetItem *CondOrderTableRows::colouredItem(const QString &text, const QColor &colour)
{
    auto *item = new QTableWidgetItem(text);
    item->setForeground(QBrush(colour));
    return item;
}

void CondOrderTableRows::rewriteCell(QTableWidget *table, int row, int column, const QString &text,
                                     const QColor *colour)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setText(text);
    if (colour)
        item->setForeground(QBrush(*colour));
}

int CondOrderTableRows::selectedRow(QTableWidget *table)
{
    // Several adjacent rows may be selected, but only the row of the first returned item counts,
    // so a menu command acts on one order.
    const QList<QTableWidgetItem *> items = table->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

void CondOrderTableRows::markReportedState(QTableWidgetItem *cell, LocalCondOrderState state)
{
    // A row may have no item in its state cell yet; there is then nothing to mark.
    if (!cell)
        return;
    // An order the engine took back (its request refused after it showed
    // triggered) reads as written again.
    if (state == LocalCondOrderState_Normal || state == LocalCondOrderState_Paused) {
        const bool working = state == LocalCondOrderState_Normal;
        cell->setText(working ? QStringLiteral("正常") : QStringLiteral("暂停"));
        cell->setForeground(
            QBrush(working ? CondOrderRowText::runningColour() : CondOrderRowText::pausedColour()));
        return;
    }
    if (state != LocalCondOrderState_Triggered && state != LocalCondOrderState_Expired)
        return;
    cell->setText(state == LocalCondOrderState_Triggered ? QStringLiteral("已触发") : QStringLiteral("已过期"));
    cell->setForeground(QBrush(CondOrderRowText::reportedStateColour()));
}

void CondOrderTableRows::showMemo(QTableWidget *table, int row, int column, const QString &memo)
{
    rewriteCell(table, row, column, memo);
    // item() cannot be null here, since rewriteCell has just created the cell if it was missing.
    table->item(row, column)->setToolTip(memo);
    // The grid line takes one pixel of the column, so a text needing 360 needs a column of 361
    // when the grid shows.
    const int needed = table->sizeHintForIndex(table->model()->index(row, column)).width() + (table->showGrid() ? 1 : 0);
    if (needed > table->columnWidth(column))
        table->setColumnWidth(column, needed);
}

void CondOrderTableRows::showNotLoaded(QTableWidget *table, int mirrored, int memoColumn, bool notLoaded,
                                       const QString &why)
{
    // With 3 mirrored orders the table gets 4 rows and the notice sits at index 3, past the
    // records; once loaded, the count of 3 removes it again.
    table->setRowCount(mirrored + (notLoaded ? 1 : 0));
    if (!notLoaded)
        return;
    table->setItem(mirrored, 0, colouredItem(StoredListRead::notLoadedMark(), CondOrderRowText::pausedColour()));
    showMemo(table, mirrored, memoColumn, why);
    // Runs after the cells are filled, as only existing items can take flags. Leaving out
    // ItemIsSelectable keeps selectedRow() from returning this row through them.
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem *item = table->item(mirrored, column))
            item->setFlags(Qt::ItemIsEnabled);
    }
}

// Lets the header's templates resize the table while QTableWidget is only forward-declared there.
void CondOrderTableRows::setRowCount(QTableWidget *table, int rows)
{
    table->setRowCount(rows);
}
