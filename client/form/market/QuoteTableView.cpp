/*
 * Shows one model through two table views: the main one scrolls, and a child laid over its left
 * edge shows column 0 alone. The two share a selection model and are kept in step through their
 * scroll bars, row heights and the width of column 0. Scrolling, settled resizes and header clicks
 * go to the model as signals, and the model answers with a row to select or scroll to. A change of
 * the current row made here passes through onCurrentChanged to a delayed notifySelection.
 */
#include "form/market/QuoteTableView.h"

#include "form/market/QuoteCellFormat.h"
#include "form/market/QuoteTableModel.h"
#include "manager/market/MarketInstrumentManager.h"
#include "util/StringUtil.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

QuoteTableView::QuoteTableView(QWidget *parent, QuoteTableModel *quoteModel)
    : BaseTableView(parent)
    , model(nullptr)
    , frozenColumnView(nullptr)
{
    insetRowFrame = true;
    verticalScrollBar()->setMaximum(100);
    setSortingEnabled(false);
    horizontalHeader()->setSortIndicatorShown(false);

    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                if (!headerSortEnabled)
                    return;
                frozenColumnView->horizontalHeader()->setSortIndicatorShown(false);
                horizontalHeader()->setSortIndicatorShown(true);
                emit sortChange(column, order);
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        frozenColumnView->verticalScrollBar()->setValue(value);
        emit verticalbarValue(value);
    });

    frozenColumnView = new BaseTableView(this);
    connect(frozenColumnView, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &QuoteTableView::updateSectionWidth);
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logicalIndex, int, int newSize) { frozenColumnView->setRowHeight(logicalIndex, newSize); });
    // The two scroll bars drive each other. This ends by itself because setValue emits nothing for
    // an unchanged value: main moves to 7, frozen follows to 7, and setting main to 7 again is
    // silent.
    connect(frozenColumnView->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);

    model = quoteModel ? quoteModel : new QuoteTableModel(this);
    // Makes the view the owner of a model passed in as well, so it is deleted with the view.
    model->setParent(this);
    connect(this, &QuoteTableView::rowchanged, model, &QuoteTableModel::ReceiverChange);
    connect(this, &QuoteTableView::verticalbarValue, model, &QuoteTableModel::on_verscrollBar);
    connect(this, &QuoteTableView::sortChange, model, &QuoteTableModel::on_sortChange);
    // setModel installs a new selection model, so the currentChanged connection below has to come
    // after it.
    setModel(model);
    connect(model, &QuoteTableModel::NeedSelectRow, this, &QuoteTableView::selectRow);
    connect(model, &QuoteTableModel::NeedScrollRow, this, &QuoteTableView::scrollRowToTop);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); });
    trackCurrentRow();

    frozenColumnView->setModel(model);
    frozenColumnView->setFocusPolicy(Qt::NoFocus);
    frozenColumnView->verticalHeader()->hide();
    frozenColumnView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    setColumnWidth(0, 200);
    setColumnWidth(1, 150);
    setStyleSheet(QuoteCellFormat::listStyleSheet());

    viewport()->stackUnder(frozenColumnView);
    connect(frozenColumnView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // The name column sorts whatever headerSortEnabled says.
                horizontalHeader()->setSortIndicatorShown(false);
                frozenColumnView->horizontalHeader()->setSortIndicatorShown(true);
                emit sortChange(column, order);
            });
    // Replaces the selection model that setModel gave the frozen view, so that both views have one
    // current row and one selection.
    frozenColumnView->setSelectionModel(selectionModel());
    frozenColumnView->trackCurrentRow();
    for (int column = 1; column < QuoteTableModel::quoteColumnCount; ++column)
        frozenColumnView->setColumnHidden(column, true);
    frozenColumnView->setColumnWidth(0, columnWidth(0));
    frozenColumnView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenColumnView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenColumnView->show();
    layoutFrozenColumn();

    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With scrolling per item the bar's value counts rows, so verticalbarValue carries the first
    // visible row; both views need the same mode for their values to match.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    frozenColumnView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    connect(frozenColumnView, &BaseTableView::openWidget, this, &BaseTableView::openWidget);
    connect(frozenColumnView, &BaseTableView::closeWidget, this, &BaseTableView::closeWidget);
}

QuoteTableView::~QuoteTableView()
{
    // Before the model (a child) goes, so that the frozen view never sees a
    // dying model.
    delete frozenColumnView;
    frozenColumnView = nullptr;
}

void QuoteTableView::locateInstrument(QString id)
{
    // An empty id leaves a current row of 1 or more alone; with row 0 or no current row (-1) the
    // request still goes to the model.
    if (id.isEmpty() && currentIndex().row() >= 1)
        return;
    horizontalHeader()->setSortIndicatorShown(false);
    frozenColumnView->horizontalHeader()->setSortIndicatorShown(false);
    model->locateInstrument(id);
}

void QuoteTableView::layoutFrozenColumn()
{
    // Starts right of the row header and inside the frame, and covers the horizontal header too,
    // since the frozen view draws its own.
    frozenColumnView->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                                  viewport()->height() + horizontalHeader()->height());
}

void QuoteTableView::updateSectionWidth(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (logicalIndex != 0)
        return;
    frozenColumnView->setColumnWidth(0, newSize);
    layoutFrozenColumn();
}

void QuoteTableView::resizeEvent(QResizeEvent *event)
{
    // 0 when the model has no rows; then there is no height to divide by and no count is reported.
    const int height = rowHeight(0);
    if (height != 0) {
        visibleRowCount = this->height() / height;
        if (!rowNoticePending) {
            rowNoticePending = true;
            QTimer::singleShot(rowNoticeDelayMs, this, &QuoteTableView::runRowNotice);
        }
    }
    QTableView::resizeEvent(event);
    layoutFrozenColumn();
}

void QuoteTableView::runRowNotice()
{
    // Repeats until the count has stayed the same over one settling wait;
    // the wait processes events, so the view may be gone after it.
    QPointer<QuoteTableView> alive(this);
    double count = 0;
    do {
        count = visibleRowCount;
        emit rowchanged(int(count));
        StringUtil::waitWithEvents(rowNoticeSettleMs);
        if (!alive)
            return;
    } while (visibleRowCount != count);
    // Cleared after the count has settled: until then resizeEvent just stores the new count, and
    // the loop above reports it.
    rowNoticePending = false;
}

void QuoteTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Column 0 is skipped because the frozen view shows it; vertical moves for it go through
    // frozenColumnView->scrollTo, whose scroll bar takes this view along.
    if (index.column() > 0)
        QTableView::scrollTo(index, hint);
}

QModelIndex QuoteTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    if (cursorAction == MoveLeft && current.column() > 0) {
        // Pixel position in the viewport, where the frozen column hides the first frozenWidth
        // pixels. With x 150, width 200 and the bar at 300 the bar goes to 250, which puts the
        // cell's left edge at 200.
        const int x = visualRect(current).topLeft().x();
        const int frozenWidth = frozenColumnView->columnWidth(0);
        if (x < frozenWidth)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozenWidth);
    }
    return current;
}

void QuoteTableView::selectRow(int row)
{
    if (row < 0)
        return;
    const QModelIndex index = model->index(row, 0);
    // Set before setCurrentIndex so that onCurrentChanged finds the index unchanged and returns: a
    // row selected for the model starts no selection notice.
    lastCurrentIndex = index;
    setCurrentIndex(index);
    frozenColumnView->scrollTo(index, QAbstractItemView::PositionAtTop);
    layoutFrozenColumn();
}

void QuoteTableView::scrollRowToTop(int row)
{
    if (row < model->rowCount())
        frozenColumnView->scrollTo(model->index(row, 0), QAbstractItemView::PositionAtTop);
    layoutFrozenColumn();
}

void QuoteTableView::onCurrentChanged(const QModelIndex &current)
{
    if (current.row() < 0)
        return;
    viewport()->update();
    if (current == lastCurrentIndex)
        return;
    lastCurrentIndex = current;
    const QString id = model->index(current.row(), 1).data().toString();
    // A row not written yet keeps the previous id.
    if (!id.isEmpty())
        currentInstrumentId = id;
    if (selectionNoticePending)
        return;
    // Row changes within the delay share one notice, which reads currentInstrumentId when it fires
    // and so reports the latest.
    selectionNoticePending = true;
    QTimer::singleShot(selectionNoticeDelayMs, this, [this] {
        // A receiver of the notice may delete the view.
        QPointer<QuoteTableView> alive(this);
        notifySelection();
        if (alive)
            selectionNoticePending = false;
    });
}

void QuoteTableView::notifySelection()
{
    // Remembered to notice a change during the emit. While selectionNoticePending is set, a row
    // change made by a receiver starts no timer, so the comparison below schedules the further
    // notice.
    const QString id = currentInstrumentId;
    MarketInstrumentManager::instance()->setCurrentInstrumentList(model->instrumentList);
    QPointer<QuoteTableView> alive(this);
    emit SelectedChange(currentInstrumentId);
    if (alive && currentInstrumentId != id)
        QTimer::singleShot(selectionNoticeDelayMs, this, &QuoteTableView::notifySelection);
}
