#pragma once

class QString;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The table settings the trading panels share: the colour-keeping delegate
// over the selection colours on which its colours read (SelectionColours),
// no editing, single whole-row selection, no keyboard focus, alternating
// rows, per-pixel horizontal and per-row vertical scrolling. GUI thread.
class TradePanelTable
{
public:
    static void setUp(QTableWidget *table);
    // The one-table form of a panel (600 x 400, a margin-free vertical
    // layout holding "dataTable"), with the table set up.
    static QTableWidget *buildForm(QWidget *panel, const QString &className, const QString &title);
    // How many rows of the table's height fit the view; the given count
    // while the table has no row to measure.
    static int rowsInView(const QTableWidget *table, int current);
    // The cell's item, made centred when it is missing.
    static QTableWidgetItem *cell(QTableWidget *table, int row, int column);
};
