#include "coreWidgets/TableColumnFit.h"

#include "support/WaitFor.h"
#include "support/WholeText.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A fill as the trade panel shows it, in a view of each width: no sideways
// scrolling, the price and the volume always whole, the time and the
// account given up in turn where the view is too narrow for them.
TEST(TableColumnFitTest, ColumnsStayInViewAndTheLeastNeededGiveWay)
{
    const QStringList headers{"时间", "合约", "成交价", "成交量", "账号"};
    const QStringList fill{"21:05:33", "rb2405", "3950.00", "2", "880001"};
    struct Case
    {
        int width;
        bool time;
        bool account;
    };
    const Case cases[] = {{600, true, true}, {400, true, true}, {330, true, false}, {260, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        QTableWidget table(1, headers.size());
        table.setHorizontalHeaderLabels(headers);
        for (int column = 0; column < headers.size(); ++column) {
            table.setColumnWidth(column, 120);
            table.setItem(0, column, new QTableWidgetItem(fill.at(column)));
        }
        TableColumnFit fit(&table, {1, 0, 0, 0, 2});
        table.resize(c.width, 200);
        table.show();
        QApplication::processEvents();
        fit.refit();
        QApplication::processEvents();
        EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
        EXPECT_EQ(!table.isColumnHidden(0), c.time);
        EXPECT_EQ(!table.isColumnHidden(4), c.account);
        for (int column = 0; column < headers.size(); ++column) {
            if (!table.isColumnHidden(column)) {
                EXPECT_TRUE(cellTextFits(&table, 0, column)) << column;
                EXPECT_GE(table.columnWidth(column), table.horizontalHeader()->sectionSizeHint(column)) << column;
            }
        }
    }
}

const QStringList kFill{"21:05:33", "rb2405", "3950.00", "2", "880001"};

void fillRows(QTableWidget &table, int rows)
{
    table.setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kFill.size(); ++column)
            table.setItem(row, column, new QTableWidgetItem(kFill.at(column)));
    }
}

int columnsWidth(const QTableWidget &table)
{
    int total = 0;
    for (int column = 0; column < table.columnCount(); ++column)
        total += table.isColumnHidden(column) ? 0 : table.columnWidth(column);
    return total;
}

// Once the view has laid out its row numbers (row numbers that gave way
// leave no strip of their room behind): no column cut at its edge, nor a
// sideways scroll bar.
void expectWholeRowsOnceLaidOut(const QTableWidget &table)
{
    const QHeaderView *numbers = table.verticalHeader();
    EXPECT_TRUE(waitFor([&] {
        return table.viewport()->width() + (numbers->isHidden() ? 0 : numbers->width())
               == table.width() - 2 * table.frameWidth();
    }));
    EXPECT_LE(columnsWidth(table), table.viewport()->width());
    EXPECT_TRUE(cellTextFits(&table, 0, 4));
    EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
}

// A panel's table of the fill's columns at 120 pixels each, in a layout as
// the panels have it, the given width beyond the columns' own.
struct FittedPanel
{
    FittedPanel(int rows, int extra)
    {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
        for (int column = 0; column < kFill.size(); ++column)
            table->setColumnWidth(column, 120);
        fillRows(*table, rows);
        fit = new TableColumnFit(table, {1, 0, 0, 0, 2});
        panel.resize(5 * 120 + 2 * table->frameWidth() + extra, 400);
        panel.show();
        QApplication::processEvents();
        fit->refit();
        QApplication::processEvents();
    }

    QWidget panel;
    QVBoxLayout *layout = new QVBoxLayout(&panel);
    QTableWidget *table = new QTableWidget(0, kFill.size(), &panel);
    TableColumnFit *fit = nullptr;
};

int rowNumbersWidth(int rows)
{
    QTableWidget sample(rows, 1);
    return sample.verticalHeader()->sizeHint().width();
}

// The rows a panel shows come and go with its filters: with none the view
// has no row numbers, with some it lays them out only at its next layout,
// and where they do not fit beside the columns they give way. Whatever the
// order of these, the rows read whole as they come back and after the view
// has laid them out; for each width between the columns' and the columns'
// with the row numbers.
TEST(TableColumnFitTest, RowNumbersComingAndGoingCutNoColumn)
{
    const int numbers = rowNumbersWidth(2);
    ASSERT_GT(numbers, 2);
    for (int extra = 0; extra <= numbers + 2; ++extra) {
        SCOPED_TRACE(extra);
        FittedPanel p(2, extra);
        // A filter that matches nothing, then one that matches the rows.
        p.table->setRowCount(0);
        p.fit->refit();
        QApplication::processEvents();
        fillRows(*p.table, 2);
        p.fit->refit();
        EXPECT_LE(columnsWidth(*p.table), p.table->viewport()->width());
        expectWholeRowsOnceLaidOut(*p.table);
    }
}

// A tenth row widens the row numbers while the view lays itself out, where
// they then give way: the rows still read whole, and the room the row
// numbers had goes back to the columns.
TEST(TableColumnFitTest, RowNumbersGrowingADigitCutNoColumn)
{
    const int nine = rowNumbersWidth(9);
    const int ten = rowNumbersWidth(10);
    ASSERT_GT(ten, nine);
    for (int extra = nine; extra < ten; ++extra) {
        SCOPED_TRACE(extra);
        FittedPanel p(9, extra);
        ASSERT_FALSE(p.table->verticalHeader()->isHidden());
        fillRows(*p.table, 10);
        // The view lays the wider row numbers out, and they give way.
        QApplication::processEvents();
        EXPECT_LE(columnsWidth(*p.table), p.table->viewport()->width());
        expectWholeRowsOnceLaidOut(*p.table);
    }
}

} // namespace
