#pragma once

class QTableWidget;
class QTableWidgetItem;

// The table settings the trading panels share: the colour-keeping delegate,
// no editing, single whole-row selection, no keyboard focus, alternating
// rows, per-pixel horizontal and per-row vertical scrolling. GUI thread.
class TradePanelTable
{
public:
    static void setUp(QTableWidget *table);
    // The cell's item, made centred when it is missing.
    static QTableWidgetItem *cell(QTableWidget *table, int row, int column);
};
