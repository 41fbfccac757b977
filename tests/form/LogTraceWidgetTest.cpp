/*
 * Drives a log view the way the program does, by handing it records or by logging through the
 * shared log manager, and reads the result back from its table. Most tests use a fixture that owns
 * a fresh view and finds its child widgets by object name, so those names are part of what is
 * tested. Records passed straight to the view show up in the table at once. Records sent through
 * the log manager arrive later, so those tests wait with a running event loop. The last test
 * stands outside the fixture because it must set up logging before its first view exists.
 */
#include "form/LogTraceWidget.h"

#include "support/DefaultLogging.h"
#include "support/LinkedLogNames.h"
#include "support/SelectedRowPaint.h"
#include "support/WaitFor.h"
#include "util/LogConfig.h"
#include "util/LogManager.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The time is fixed so that the shown text can be compared exactly: QTime(9, 30, 1, 25) must read
// "09:30:01.025", with the milliseconds padded to three digits. The level is a plain int cast to
// the enum, which lets a test pass a value such as 7 that the view has no text for.
LogManagerData recordOf(int level, const QString &text)
{
    LogManagerData record;
    record.time = QTime(9, 30, 1, 25);
    record.level = static_cast<LogDataLevel>(level);
    record.text = text;
    return record;
}

class LogTraceWidgetTest : public ::testing::Test
{
protected:
    QTableWidget *table() { return view.findChild<QTableWidget *>("tableLogs"); }
    QRadioButton *allButton() { return view.findChild<QRadioButton *>("rdoAllLog"); }
    QRadioButton *errorButton() { return view.findChild<QRadioButton *>("rdoErrorLog"); }

    // Dereferences the item unchecked, so the row and column must already be filled; tests assert
    // the row count first where a missing row would otherwise crash the run.
    QString cell(int row, int column) { return table()->item(row, column)->text(); }

    QStringList column(int index)
    {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row)
            texts << cell(row, index);
        return texts;
    }

    // Each text carries its own level, so level 3 becomes "第3级". A test can then tell from the
    // message column alone which records are shown and in what order.
    void feed(const QList<int> &levels)
    {
        for (int level : levels)
            view.logReceived(recordOf(level, QStringLiteral("第%1级").arg(level)));
    }

    // gtest builds a new fixture for each test, so no records or filter choice carry over from one
    // test to the next.
    LogTraceWidget view;
};

TEST_F(LogTraceWidgetTest, NewViewShowsAllRecordsAndAnEmptyTable)
{
    EXPECT_TRUE(allButton()->isChecked());
    EXPECT_FALSE(errorButton()->isChecked());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(table()->columnCount(), 4);
    EXPECT_EQ(table()->horizontalHeaderItem(3)->text(), "日志内容");
}

TEST_F(LogTraceWidgetTest, LevelsTextsAndColours)
{
    // Level 7 stands for a value outside the known ones: the record still gets a row, with an
    // empty level text and no colour of its own.
    const struct {
        int level;
        const char *text;
        QColor colour; // invalid: the table's default
    } cases[] = {
        {0, "记录", QColor()},
        {1, "信息", QColor()},
        {2, "警告", QColor(22, 7, 201)},
        {3, "错误", QColor(200, 0, 0)},
        {7, "", QColor()},
    };
    for (const auto &c : cases)
        view.logReceived(recordOf(c.level, QString::number(c.level)));
    ASSERT_EQ(table()->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.level);
        EXPECT_EQ(cell(row, 0), QString::number(row + 1));
        EXPECT_EQ(cell(row, 1), "09:30:01.025");
        EXPECT_EQ(cell(row, 2), QString::fromUtf8(c.text));
        EXPECT_EQ(cell(row, 3), QString::number(c.level));
        // An item without a foreground of its own returns an invalid QVariant, which is how "the
        // table's default" is told apart from a brush that happens to have the same colour.
        const QVariant foreground = table()->item(row, 2)->data(Qt::ForegroundRole);
        if (c.colour.isValid())
            EXPECT_EQ(foreground.value<QBrush>().color(), c.colour);
        else
            EXPECT_FALSE(foreground.isValid());
    }
}

// A selected line reads at every level: each text stands out from the
// selection, the level in its own colour where that reads.
TEST_F(LogTraceWidgetTest, EveryTextOfASelectedLineReads)
{
    feed({1, 2, 3});
    view.resize(900, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSet<QRgb> colours;
    expectEverySelectedRowReads(table(), 2, colours);
    // Of the levels 1, 2 and 3 only the warning and the error have their own colour, so three rows
    // give two entries in the set.
    const QSet<QRgb> expected{QColor(22, 7, 201).rgb(), QColor(200, 0, 0).rgb()};
    EXPECT_EQ(colours, expected);
    // Unselected too.
    colours.clear();
    expectOrdinaryRowsRead(table(), colours);
    EXPECT_EQ(colours, expected);
}

TEST_F(LogTraceWidgetTest, ErrorFilterRenumbersAndKeepsRecordsThatArriveMeanwhile)
{
    feed({0, 3, 1, 3});
    errorButton()->click();
    EXPECT_EQ(column(0), QStringList({"1", "2"}));
    EXPECT_EQ(column(2), QStringList({"错误", "错误"}));
    // Arrives while the error filter is on: the warning must stay out of sight and the error must
    // become row 3. Both are kept, as the six rows after the switch back show.
    feed({2, 3});
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    allButton()->click();
    EXPECT_EQ(column(3), QStringList({"第0级", "第3级", "第1级", "第3级", "第2级", "第3级"}));
    EXPECT_EQ(column(0).last(), "6");
}

TEST_F(LogTraceWidgetTest, ClickingTheSelectedFilterDoesNotRebuild)
{
    feed({0, 1});
    // Only the pointer is kept, for comparison. A rebuild would put new items into the table, so
    // finding the same item afterwards shows the rows were left alone.
    QTableWidgetItem *first = table()->item(0, 3);
    allButton()->click();
    EXPECT_EQ(table()->item(0, 3), first);
}

TEST_F(LogTraceWidgetTest, ClearInTheErrorViewDropsAllLevelsAndStaysOnErrors)
{
    feed({0, 3, 2});
    errorButton()->click();
    view.findChild<QPushButton *>("btnClearLog")->click();
    EXPECT_EQ(table()->rowCount(), 0);
    // The error view had only one of the three records in it, so an empty table alone would not
    // show that the hidden ones went too; the record count does.
    EXPECT_EQ(view.recordCount(), 0);
    EXPECT_TRUE(errorButton()->isChecked());
    allButton()->click();
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST_F(LogTraceWidgetTest, KeepsTheNewestRecordsWithinItsBound)
{
    // One record more than the limit plus a batch, enough to force a trim that brings the count
    // back to exactly the limit. The texts are the running numbers 0 to total - 1, so a row's text
    // tells which record it holds.
    const int total = LogTraceWidget::recordLimit + LogTraceWidget::trimBatch + 1;
    for (int i = 0; i < total; ++i)
        view.logReceived(recordOf(i % 4, QString::number(i)));
    EXPECT_EQ(view.recordCount(), LogTraceWidget::recordLimit);
    ASSERT_EQ(table()->rowCount(), LogTraceWidget::recordLimit);
    EXPECT_EQ(cell(0, 0), "1");
    // The oldest total - recordLimit records, that is trimBatch + 1 of them, are gone, so the
    // first text left is that number, while the row numbers start at 1 again.
    EXPECT_EQ(cell(0, 3), QString::number(total - LogTraceWidget::recordLimit));
    EXPECT_EQ(cell(LogTraceWidget::recordLimit - 1, 0), QString::number(LogTraceWidget::recordLimit));
    EXPECT_EQ(cell(LogTraceWidget::recordLimit - 1, 3), QString::number(total - 1));

    // The error view trims by records too, and shows only the kept errors.
    errorButton()->click();
    // These plain records add no row to the error view but still count towards the bound, so they
    // push old errors out of it.
    for (int i = 0; i < LogTraceWidget::trimBatch + 1; ++i)
        view.logReceived(recordOf(0, "记录"));
    EXPECT_EQ(view.recordCount(), LogTraceWidget::recordLimit);
    int errors = 0;
    // Starts at the index of the oldest record still kept after total + trimBatch + 1 arrivals. It
    // stops at total because the records after that are all level 0 and hold no errors.
    for (int i = total + LogTraceWidget::trimBatch + 1 - LogTraceWidget::recordLimit; i < total; ++i)
        errors += i % 4 == 3 ? 1 : 0;
    EXPECT_EQ(table()->rowCount(), errors);
    EXPECT_EQ(cell(0, 0), "1");
}

// However narrow the trading window leaves the view, the message column is
// in it and takes the room the others leave, a long message ending in "…"
// with the whole text in its tool tip; nothing scrolls sideways. The row
// numbers give way first.
TEST_F(LogTraceWidgetTest, TheMessageColumnIsAlwaysInView)
{
    const QString longText = QStringLiteral("账号880001的下单发生错误(CTP报单)。rb2405 买 开仓 3971 1。CTP:资金不足");
    // The levels cycle through 0 to 3, so row 19 is an error (19 % 4 is 3) and has the two-digit
    // number 20. The checks below read this last row.
    for (int i = 0; i < 20; ++i)
        view.logReceived(recordOf(i % 4, longText));
    view.show();
    const struct
    {
        int width;
        bool numbers;
        // The least share of the view the message column has.
        double share;
    } cases[] = {{1000, true, 0.5}, {480, true, 0.5}, {300, false, 0.4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 300);
        QTableWidget *logs = table();
        // The viewport still has its old width right after the resize. When the view shrinks from
        // 1000 to 480, this condition holds only once the new width has reached the table.
        ASSERT_TRUE(waitFor([&] { return logs->viewport()->width() < c.width; }));
        QCoreApplication::sendPostedEvents();
        const int room = logs->viewport()->width();
        const int left = logs->columnViewportPosition(3);
        EXPECT_EQ(logs->isColumnHidden(0), !c.numbers);
        EXPECT_GE(left, 0);
        // The message column must end exactly at the right edge: a smaller sum would leave a gap,
        // a larger one would push the column out of view.
        EXPECT_EQ(left + logs->columnWidth(3), room);
        EXPECT_GE(logs->columnWidth(3), c.share * room);
        EXPECT_TRUE(waitFor([&] { return !logs->horizontalScrollBar()->isVisible(); }));
        // The time and the level whole, in the table's own font.
        const int margins = 2 * (logs->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, logs) + 1);
        for (int column = 1; column < 3; ++column) {
            const qreal text = QFontMetricsF(logs->font()).horizontalAdvance(logs->item(19, column)->text());
            EXPECT_LE(text, logs->columnWidth(column) - margins) << column;
        }
        EXPECT_EQ(logs->item(19, 3)->toolTip(), longText);
    }
}

TEST_F(LogTraceWidgetTest, RecordsFromTheLogThreadArriveInQueueOrder)
{
    std::thread writer([] {
        for (int i = 0; i < 50; ++i)
            LogManager::instance()->addLog(i % 4, QStringLiteral("线程%1").arg(i));
    });
    // The thread has finished before the wait starts, so the records must reach the table through
    // this thread's event loop.
    writer.join();
    // At least 50 rather than exactly 50: the log manager is shared by the whole process, so other
    // records may reach this view as well. The prefix filter below picks out this test's own.
    ASSERT_TRUE(waitFor([&] { return table()->rowCount() >= 50; }));
    QStringList mine;
    for (const QString &text : column(3))
        if (text.startsWith("线程"))
            mine << text;
    ASSERT_EQ(mine.size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(mine.at(i), QStringLiteral("线程%1").arg(i));
}

} // namespace

// A run that writes no log file (every name of the day's log a link) says so
// in the log view, once: the first view shows it, a later one does not.
TEST(LogTraceWidgetFileLogTest, ARunWithoutALogFileSaysSoOnceInTheView)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The links must be in place before logging is configured, since it is the configuring that
    // finds no usable name for the day's log.
    ASSERT_TRUE(linkEveryLogName(dir.filePath(QStringLiteral("logs")), dir.filePath(QStringLiteral("outside"))));
    configureLogging(dir.filePath(QStringLiteral("logs")));
    restoreDefaultLogging();
    // Counts matching rows instead of looking for one, so a line shown twice fails as well.
    const auto rows = [](LogTraceWidget &view, const QString &text) {
        auto *table = view.findChild<QTableWidget *>(QStringLiteral("tableLogs"));
        int found = 0;
        for (int row = 0; row < table->rowCount(); ++row)
            found += table->item(row, 3)->text().contains(text) ? 1 : 0;
        return found;
    };
    const QString said = QStringLiteral("本次运行不写日志文件");
    LogTraceWidget first;
    EXPECT_TRUE(waitFor([&] { return rows(first, said) == 1; }));
    LogTraceWidget later;
    // A marker sent after the second view exists. Once it has arrived there, a repeat of the
    // earlier line would have arrived before it, so a count of zero means "not sent" and not "not
    // yet".
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("之后的记录"));
    ASSERT_TRUE(waitFor([&] { return rows(later, QStringLiteral("之后的记录")) == 1; }));
    EXPECT_EQ(rows(later, said), 0);
    EXPECT_EQ(rows(first, said), 1);
}
