#pragma once

#include <QColor>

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
    // The texts' own colours on the panels' rows: red for buys, gains,
    // refusals and a state that is not normal, green for sells, losses, a
    // normal state and a part traded order, grey for what shows no figure or
    // is not applied. Each reads at SelectionColours::readableContrast on
    // the white rows and the grey ones as the client's table font (9 points
    // on Linux) renders it: a small glyph's strokes blend into the row, and
    // the green the rows had, 4.8 on the grey as a colour, rendered at 4.3.
    static const QColor red;
    static const QColor green;
    static const QColor grey;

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
