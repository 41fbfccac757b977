/*
 * Gives a table its common look and behaviour and builds its context menu. Columns come first,
 * then their widths and headers, then selection and menu. The menu is returned but not connected:
 * the caller must connect its actions and the table's customContextMenuRequested signal.
 */
#include "localCondOrder/CondOrderTableSetup.h"

#include "form/market/ItemDelegate.h"
#include "form/market/SelectionColours.h"
#include "util/UiScale.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

QMenu *CondOrderTableSetup::setUp(QTableWidget *table, const QList<Column> &columns, const QStringList &actions,
                                  const char *menuName, QWidget *owner)
{
    table->setItemDelegate(new ItemDelegate(table, false));
    SelectionColours::install(table);
    QStringList labels;
    for (const Column &column : columns)
        labels << QString::fromUtf8(column.header);
    // The count must be set before the labels, which only reach existing columns; the labels in
    // turn create the header items the loop below dereferences.
    table->setColumnCount(labels.size());
    table->setHorizontalHeaderLabels(labels);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setHidden(true);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 0; i < columns.size(); ++i) {
        // The cast truncates: 90 at a scale of 1.25 is 112.5 and becomes 112.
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

    auto *menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(menuName));
    // addAction does not take ownership, so the actions belong to owner; their order in the menu
    // is that of the texts, which callers may index by.
    for (const QString &text : actions)
        menu->addAction(new QAction(text, owner));
    // This policy makes a right click emit customContextMenuRequested instead of opening a menu by
    // itself.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    return menu;
}
