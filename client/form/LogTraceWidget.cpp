/*
 * Shows log records in a table while keeping its own list of them. An incoming record is stored
 * first and gets a row if the filter passes it; a change of filter or a clear rebuilds the table
 * from the list. The rows thus stay the filtered records in their order, numbered from 1, and
 * trimming old records relies on that. Column widths follow the viewport's size and the digits of
 * the row number.
 */
#include "form/LogTraceWidget.h"

#include "coreWidgets/FlowLayout.h"
#include "form/market/ItemDelegate.h"
#include "form/market/SelectionColours.h"
#include "util/LogConfig.h"
#include "util/LogManager.h"
#include "util/UiScale.h"

#include "ui_LogTraceWidget.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// TextColumn comes last among the columns, so it also serves as the count of the columns before
// it, as array size and loop bound in fitColumns.
enum Column { NumberColumn, TimeColumn, LevelColumn, TextColumn, ColumnCount };
// The widths the columns have where there is room, before the UI scale.
const int kWidths[ColumnCount] = {60, 120, 100, 500};
} // namespace

LogTraceWidget::LogTraceWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LogTraceWidget)
{
    ui->setupUi(this);
    // The choices and "清除日志" break into lines in a narrow trading window.
    FlowLayout::replaceRow(ui->verticalLayout, ui->horizontalLayout);
    ui->horizontalLayout = nullptr;
    QTableWidget *table = ui->tableLogs;
    // A selected row keeps its level colour where it reads on the
    // selection, as in the trading window's other tables.
    table->setItemDelegate(new ItemDelegate(table, false));
    SelectionColours::install(table);
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("时刻"), QStringLiteral("日志等级"), QStringLiteral("日志内容")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setHidden(true);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, int(kWidths[column] * uiScaleFactor));
    // The message fills what the other columns leave, on one line.
    table->setWordWrap(false);
    // An elided message can still be read in full in its tooltip, which fillLogRow sets.
    table->setTextElideMode(Qt::ElideRight);
    // The viewport is watched rather than this widget, as a scroll bar that appears changes the
    // room for the columns too.
    table->viewport()->installEventFilter(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setFocusPolicy(Qt::NoFocus);

    connect(LogManager::instance(), &LogManager::logReceived, this, &LogTraceWidget::logReceived);
    // Said before any view could show it, so said here, once in the run.
    const QString noFileLog = takeFileLogRefusal();
    // Added after the connection above, so that this view is already listening.
    if (!noFileLog.isEmpty())
        LogManager::instance()->addLog(LogLevelError, noFileLog);

    ui->rdoAllLog->setChecked(true);
    filterMode = 0;
    connect(ui->rdoAllLog, &QRadioButton::clicked, this, [this] {
        // A click on the choice already made also emits clicked; the check spares a rebuild of the
        // table.
        if (filterMode != 0) {
            filterMode = 0;
            refreshTable();
        }
    });
    connect(ui->rdoErrorLog, &QRadioButton::clicked, this, [this] {
        if (filterMode != 1) {
            filterMode = 1;
            refreshTable();
        }
    });
    connect(ui->btnClearLog, &QPushButton::clicked, this, [this] {
        // Records the filter hides are cleared as well, so switching the filter does not bring
        // them back.
        logRecords.clear();
        refreshTable();
    });
}

LogTraceWidget::~LogTraceWidget() = default;

// Trimming waits until the list exceeds the limit by more than trimBatch and then drops trimBatch
// + 1 records at once. Removing rows and renumbering the rest is thus not repeated for each
// record.
void LogTraceWidget::logReceived(LogManagerData record)
{
    logRecords.append(record);
    if (passesFilter(record))
        addLogRow(record);
    if (logRecords.size() > recordLimit + trimBatch)
        dropOldestRecords();
}

// Mode 0 passes all records, mode 1 just the errors.
bool LogTraceWidget::passesFilter(const LogManagerData &record) const
{
    return filterMode == 0 || record.level == LogLevelError;
}

void LogTraceWidget::addLogRow(const LogManagerData &record)
{
    const int row = ui->tableLogs->rowCount();
    ui->tableLogs->insertRow(row);
    fillLogRow(record, row);
    // A number one digit longer may need a wider column.
    if (QString::number(row + 1).size() != QString::number(row).size())
        fitColumns();
}

bool LogTraceWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tableLogs->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

// Gives the first three columns their base widths if all four fit, and otherwise just what their
// contents need; the message takes the rest. At scale 1 the bases add up to 780, so a room of 900
// leaves 620 for the message.
void LogTraceWidget::fitColumns()
{
    QTableWidget *table = ui->tableLogs;
    QHeaderView *header = table->horizontalHeader();
    const int room = table->viewport()->width();
    // In fractions of a pixel, as the view lays a text out.
    const QFontMetricsF metrics(table->font());
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1;
    // Stand for the widest contents expected: the highest row number, a full time with
    // milliseconds and a level name.
    const QString samples[TextColumn] = {QString::number(std::max(table->rowCount(), 1)),
                                         QTime(23, 59, 59, 999).toString(Qt::ISODateWithMs), QStringLiteral("警告")};
    int needs[TextColumn];
    int bases = int(kWidths[TextColumn] * uiScaleFactor);
    int needed = 0;
    for (int column = 0; column < TextColumn; ++column) {
        // The header's own title must fit too, so the larger of both counts.
        needs[column] = std::max(header->sectionSizeHint(column),
                                 int(std::ceil(metrics.horizontalAdvance(samples[column]))) + margins);
        bases += int(kWidths[column] * uiScaleFactor);
        needed += needs[column];
    }
    const bool roomy = bases <= room;
    // In a narrow view the row number stays only while the three columns take at most half the
    // room: if they need 200, it is hidden below 400.
    const bool numbers = roomy || 2 * needed <= room;
    table->setColumnHidden(NumberColumn, !numbers);
    int left = room;
    for (int column = 0; column < TextColumn; ++column) {
        table->setColumnWidth(column, roomy ? int(kWidths[column] * uiScaleFactor) : needs[column]);
        // As the header took it: it keeps a section no narrower than its
        // least.
        if (!table->isColumnHidden(column))
            left -= table->columnWidth(column);
    }
    // The message keeps the header's least width even when nothing is left, and the table then
    // scrolls sideways.
    table->setColumnWidth(TextColumn, std::max(left, header->minimumSectionSize()));
}

void LogTraceWidget::fillLogRow(const LogManagerData &record, int row)
{
    QTableWidget *table = ui->tableLogs;
    table->setItem(row, NumberColumn, new QTableWidgetItem(QString::number(row + 1)));
    table->setItem(row, TimeColumn, new QTableWidgetItem(record.time.toString(Qt::ISODateWithMs)));
    auto *level = new QTableWidgetItem(logDataLevelText(record.level));
    // Other levels keep the table's default colour.
    if (record.level == LogLevelWarning)
        level->setForeground(QColor(22, 7, 201));
    else if (record.level == LogLevelError)
        level->setForeground(QColor(200, 0, 0));
    table->setItem(row, LevelColumn, level);
    auto *text = new QTableWidgetItem(record.text);
    text->setToolTip(record.text);
    table->setItem(row, TextColumn, text);
}

// Counts the passing records first, so the table gets its final row count in one step and the
// second pass just fills the rows.
void LogTraceWidget::refreshTable()
{
    QTableWidget *table = ui->tableLogs;
    int count = 0;
    for (const LogManagerData &record : qAsConst(logRecords))
        count += passesFilter(record) ? 1 : 0;
    table->clearContents();
    table->setRowCount(count);
    int row = 0;
    for (const LogManagerData &record : qAsConst(logRecords)) {
        if (passesFilter(record))
            fillLogRow(record, row++);
    }
}

void LogTraceWidget::dropOldestRecords()
{
    const int dropped = logRecords.size() - recordLimit;
    int shownDropped = 0;
    // Counted before the erase, while the records to be dropped can still be tested against the
    // filter.
    for (int i = 0; i < dropped; ++i)
        shownDropped += passesFilter(logRecords.at(i)) ? 1 : 0;
    logRecords.erase(logRecords.begin(), logRecords.begin() + dropped);
    // The dropped records had no rows, so the table and its numbers stay as they are.
    if (shownDropped == 0)
        return;
    QTableWidget *table = ui->tableLogs;
    // Rows follow the order of the records, so the dropped ones are the topmost: with three
    // records dropped and one of them an error, the error view loses its first row.
    table->model()->removeRows(0, shownDropped);
    // The first column numbers the shown rows from 1 without gaps.
    for (int row = 0; row < table->rowCount(); ++row)
        table->item(row, NumberColumn)->setText(QString::number(row + 1));
}
