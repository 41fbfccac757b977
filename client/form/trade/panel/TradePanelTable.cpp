/*
 * Gives the trading panels' tables their common settings and hands out their cells. buildForm lays
 * out a panel with one table and runs setUp on it, and the panel adds its columns afterwards.
 * Cells are made on first use through cell, so a panel can write only the rows it needs.
 */
#include "form/trade/panel/TradePanelTable.h"

#include "form/market/ItemDelegate.h"
#include "form/market/SelectionColours.h"

#include <QTableWidget>
#include <QVBoxLayout>

const QColor TradePanelTable::red(200, 0, 0);
const QColor TradePanelTable::green(0, 110, 0);
const QColor TradePanelTable::grey(105, 105, 105);

void TradePanelTable::setUp(QTableWidget *table)
{
    table->setItemDelegate(new ItemDelegate(table, false));
    SelectionColours::install(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setAlternatingRowColors(true);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

QTableWidgetItem *TradePanelTable::cell(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, item);
    }
    return item;
}

// Row 0 stands for every row, and the division drops the remainder: a table 310 high with rows of
// 30 gives 10. The height is that of the whole widget, header included.
int TradePanelTable::rowsInView(const QTableWidget *table, int current)
{
    const int height = table->rowCount() > 0 ? table->rowHeight(0) : 0;
    return height > 0 ? table->height() / height : current;
}

QTableWidget *TradePanelTable::buildForm(QWidget *panel, const QString &className, const QString &title)
{
    panel->setObjectName(className);
    panel->setWindowTitle(title);
    panel->resize(600, 400);
    // Constructed on the panel, the layout becomes panel->layout(). TradePanelWidget::buildForm
    // casts that back to QVBoxLayout to add its filters, so the type has to stay.
    auto *layout = new QVBoxLayout(panel);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new QTableWidget(panel);
    table->setObjectName("dataTable");
    layout->addWidget(table);
    setUp(table);
    return table;
}
