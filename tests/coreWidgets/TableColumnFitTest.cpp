#include "coreWidgets/TableColumnFit.h"

#include "support/WholeText.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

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

} // namespace
