#pragma once

#include "coreWidgets/ColumnFitPlanner.h"

#include <QObject>
#include <QVector>

class QTableView;
class QWidget;

// Keeps a table's columns within its view (ColumnFitPlanner): refitted when
// the view changes width and, through refit(), after the rows in view were
// rewritten. The table's own column widths at construction are the base
// widths; its row numbers, if it shows them, give way before any column.
// GUI thread.
class TableColumnFit : public QObject
{
    Q_OBJECT

public:
    // A cell's text whose end may be cut (a state with its reason) names
    // under this role the part of it that must show whole; the rest takes
    // room before any column's padding, and never leaves a column out.
    static constexpr int NeededTextRole = Qt::UserRole + 64;

    // dropRanks: one a column, as ColumnFitPlanner::Column::dropRank.
    TableColumnFit(QTableView *table, QVector<int> dropRanks);

    void refit();
    // A column its table's owner leaves out (a login that has no use for
    // it) stays hidden and takes no room.
    void setLeftOut(int column, bool leftOut);
    // The column's rank from the next refit on
    // (ColumnFitPlanner::Column::dropRank).
    void setDropRank(int column, int dropRank);
    // The column's texts whole may leave out the columns of that drop rank
    // and above (ColumnFitPlanner::Column::wantedOutranks).
    void setTextsOutrank(int column, int dropRank);
    // The width of the view's columns that are never left out, as their
    // texts in view last needed them: less, and the view scrolls sideways.
    int leastWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TextWidths
    {
        int needed = 0;
        int wanted = 0;
    };
    // The widest texts of the column among the rows in view.
    TextWidths textWidths(int column) const;

    QTableView *m_table;
    QWidget *m_viewport;
    // The table shows row numbers where there is room for them.
    bool m_rowNumbers = true;
    QVector<int> m_bases;
    QVector<int> m_needs;
    QVector<int> m_wants;
    QVector<int> m_dropRanks;
    QVector<int> m_outranks;
    QVector<bool> m_leftOut;
};
