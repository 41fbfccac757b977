/*
 * Shows a searchable, sortable list of instruments with last price and change, and keeps quotes
 * registered only for the rows on screen. A category button or the search text picks the list;
 * setInstrumentList installs it and a delayed updateViewData fills the visible rows and registers
 * their ids. Quotes come back through a signal and rewrite single rows. Scrolling, resizing,
 * showing and sorting all end in the same delayed update. Row numbers of the table are indexes
 * into instrumentList, so whatever reorders or replaces that list must redraw the table too.
 */
#include "form/market/MainQuoteForm.h"

#include "form/market/ItemDelegate.h"
#include "form/market/MarketQuoteRegistrar.h"
#include "form/market/NotLoadedNotice.h"
#include "form/market/QuoteCellFormat.h"
#include "form/market/QuoteListenerLink.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/PooledTask.h"
#include "util/StringUtil.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor mainColour(255, 60, 60);
const QColor otherColour(220, 220, 10);

// Guards changeOf: a previous settlement of 0 would be a division by zero, and an absent price on
// either side would give a meaningless change.
bool validChange(const InstrumentQuoteModel &quote)
{
    return quote.preSettlementPrice != 0 && !QuoteCellFormat::isAbsentPrice(quote.lastPrice)
        && !QuoteCellFormat::isAbsentPrice(quote.preSettlementPrice);
}

// A fraction, not a percentage: a last price of 3150 over a settlement of 3000 gives 0.05. Call it
// only for quotes that pass validChange.
float changeOf(const InstrumentQuoteModel &quote)
{
    return (quote.lastPrice - quote.preSettlementPrice) / quote.preSettlementPrice;
}
} // namespace

// Without a registrar or fetch function of the caller's, the market's own are used. The
// registration has to exist before the UI is filled, because the click emitted at the end reaches
// setInstrumentList, which calls it.
MainQuoteForm::MainQuoteForm(QWidget *parent, std::shared_ptr<QuoteRegistrar> registrar,
                             QuoteSnapshotFetcher::Fetch fetchSnapshots)
    : QWidget(parent)
    , fetchSnapshots(fetchSnapshots ? std::move(fetchSnapshots) : &QuoteSnapshotFetcher::fetchFromMarket)
    , registration(std::make_unique<VisibleQuoteRegistration>(
          this, registrar ? std::move(registrar) : std::make_shared<MarketQuoteRegistrar>(),
          [this](const InstrumentQuoteModel &quote) { emit singnalSimpleQuoteChanged(quote); }))
{
    // A queued delivery of the quote signal stores its argument by type name, which requires the
    // type to be registered.
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    // The registration calls back into the form: one callback redraws and registers the visible
    // rows again, the other releases updatePending, without which scheduleUpdate would start no
    // further timer.
    registration->setFollowUps([this] { updateViewData(); }, [this] { updatePending = false; });
    // Held until the form is first shown.
    registration->hide();
    buildUi();
    connectTable();
    buildCategoryButtons();
    connect(editSerch, &QLineEdit::textChanged, this, &MainQuoteForm::onSearch);
    MarketInstrumentManager *instruments = MarketInstrumentManager::instance();
    connect(
        instruments, &MarketInstrumentManager::onCustomInstrumentChanged, this,
        [this] {
            // Category 3 is the custom list, the only one this change concerns. The other lists, a
            // search result included, stay as they are.
            if (category != 3)
                return;
            setInstrumentList(MarketInstrumentManager::instance()->getCustomInstruments());
            NotLoadedNotice::show(dataTable, NotLoadedNotice::ofWatchList(*MarketInstrumentManager::instance()));
        },
        Qt::DirectConnection);

    // The start list is chosen through the button, so that the second button row and the table are
    // set together. The connections made above must be in place, since the emitted click does its
    // work through them.
    emit btnMain->clicked(false);
}

void MainQuoteForm::buildUi()
{
    setWindowTitle(QStringLiteral("MainQuoteForm"));
    resize(265, 680);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    editSerch = new QLineEdit(this);
    editSerch->setObjectName(QStringLiteral("editSerch"));
    editSerch->setPlaceholderText(tr("输入合约代码/名称首字母"));
    verticalLayout->addWidget(editSerch);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(0);
    btnMain = new QPushButton(tr("主力合约"), this);
    btnMain->setObjectName(QStringLiteral("btnMain"));
    btnCutom = new QPushButton(tr("自选合约"), this);
    btnCutom->setObjectName(QStringLiteral("btnCutom"));
    horizontalLayout->addWidget(btnMain);
    horizontalLayout->addWidget(btnCutom);
    verticalLayout->addLayout(horizontalLayout);
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setSpacing(0);
    verticalLayout->addLayout(horizontalLayout_2);
    dataTable = new QTableWidget(this);
    dataTable->setObjectName(QStringLiteral("dataTable"));
    dataTable->horizontalHeader()->setCascadingSectionResizes(false);
    dataTable->horizontalHeader()->setSortIndicatorShown(true);
    dataTable->horizontalHeader()->setSectionsClickable(true);
    dataTable->verticalHeader()->setVisible(false);
    verticalLayout->addWidget(dataTable);

    dataTable->setColumnCount(3);
    dataTable->setHorizontalHeaderLabels({tr("合约"), tr("最新价"), tr("涨跌幅")});
    // Prices and changes take what they need and the name the rest, so that
    // a long name ("富时中国A502402") is not cut in the list's usual width.
    // The header does not fit them to their contents itself: it would lay out
    // the text of every row on every cell a quote changes.
    dataTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    dataTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    // Fixed stops the user's dragging, but code can still resize the section, which
    // fitPriceColumns and widenPriceColumn rely on.
    dataTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    dataTable->setStyleSheet(QuoteCellFormat::listStyleSheet());
    dataTable->setItemDelegate(new ItemDelegate(this, false));
    dataTable->setContextMenuPolicy(Qt::CustomContextMenu);
    dataTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dataTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    dataTable->setSelectionMode(QAbstractItemView::SingleSelection);
    dataTable->setFocusPolicy(Qt::NoFocus);
    dataTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling per item makes the scroll bar's value a row number; the valueChanged handler
    // stores it as firstRow unconverted. Per-pixel scrolling would break the window of visible
    // rows.
    dataTable->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    contextMenu = new QMenu(this);
    actAddCustom = contextMenu->addAction(tr("添加自选"));
    actRemoveCustom = contextMenu->addAction(tr("删除自选"));
}

void MainQuoteForm::connectTable()
{
    // The table's own sorting stays off, as it would move the cells without moving instrumentList.
    // A header click only changes the indicator, and sortByColumn reorders the list behind the
    // rows.
    connect(dataTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &MainQuoteForm::sortByColumn,
            Qt::DirectConnection);
    connect(this, &MainQuoteForm::singnalSimpleQuoteChanged, this, &MainQuoteForm::onSimpleQuoteChanged);
    connect(dataTable->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == firstRow)
            return;
        firstRow = value;
        scheduleUpdate();
    });
    connect(dataTable, &QTableWidget::currentItemChanged, this,
            [this](QTableWidgetItem *current) { onCurrentItemChanged(current); });
    connect(actAddCustom, &QAction::triggered, this, [this] {
        // selectedRow is -1 after a new list is installed, so the range is checked before the list
        // is read.
        if (selectedRow >= 0 && selectedRow < instrumentList.size())
            MarketInstrumentManager::instance()->addCustomInstrument(instrumentList.at(selectedRow).instrumentID);
    });
    connect(actRemoveCustom, &QAction::triggered, this, [this] {
        if (selectedRow >= 0 && selectedRow < instrumentList.size())
            MarketInstrumentManager::instance()->removeCustomInstrument(instrumentList.at(selectedRow).instrumentID);
    });
    connect(dataTable, &QWidget::customContextMenuRequested, this, [this] {
        if (updateCustomActions())
            contextMenu->popup(QCursor::pos());
    });

}

void MainQuoteForm::buildCategoryButtons()
{
    // The buttons have no parent until addWidget gives them to the form. They are hidden first and
    // appear in pairs, when btnMain or btnCutom is clicked.
    btnMarketMain = new QPushButton(tr("市场主力"));
    btnNightMain = new QPushButton(tr("夜盘主力"));
    btnCustomList = new QPushButton(tr("自选合约"));
    btnTradingList = new QPushButton(tr("交易合约"));
    const QList<QPushButton *> categoryButtons{btnMarketMain, btnNightMain, btnCustomList, btnTradingList};
    for (int i = 0; i < categoryButtons.size(); ++i) {
        QPushButton *button = categoryButtons.at(i);
        button->hide();
        horizontalLayout_2->addWidget(button);
        // The position gives the category: btnMarketMain 1, btnNightMain 2, btnCustomList 3,
        // btnTradingList 4. showCategory and the two handlers below depend on this order.
        connect(button, &QPushButton::clicked, this, [this, value = i + 1] { showCategory(value); });
    }
    connect(btnMain, &QPushButton::clicked, this, [this] {
        // A click within the pair already shown changes nothing: with category 2 on screen,
        // btnMain does not jump back to 1. During a search category is 0, so the click does leave
        // the search result.
        if (category == 1 || category == 2)
            return;
        btnMarketMain->show();
        btnNightMain->show();
        btnCustomList->hide();
        btnTradingList->hide();
        emit btnMarketMain->clicked(false);
    });
    connect(btnCutom, &QPushButton::clicked, this, [this] {
        if (category == 3 || category == 4)
            return;
        btnMarketMain->hide();
        btnNightMain->hide();
        btnCustomList->show();
        btnTradingList->show();
        emit btnCustomList->clicked(false);
    });
}

MainQuoteForm::~MainQuoteForm()
{
    // Before the form is torn down: no push reaches it afterwards.
    registration.reset();
}

void MainQuoteForm::showCategory(int value)
{
    // Set before the list is filled, since onSearch and the custom list's change handler decide by
    // it. Value 4, the trading list, takes the default branch below.
    category = value;
    MarketInstrumentManager *instruments = MarketInstrumentManager::instance();
    NotLoadedNotice::show(dataTable, value == 3 ? NotLoadedNotice::ofWatchList(*instruments) : QString());
    switch (value) {
    case 1:
        setInstrumentList(instruments->mainInstruments().values());
        break;
    case 2:
        setInstrumentList(instruments->getNightMainInstruments());
        break;
    case 3:
        setInstrumentList(instruments->getCustomInstruments());
        break;
    default:
        setInstrumentList(TraderDataManager::instance()->getTradingInstrumentList());
        break;
    }
}

void MainQuoteForm::onSearch(const QString &text)
{
    // An emptied search field brings back the list the search stood in for,
    // unless a category was chosen meanwhile and is shown.
    if (text.isEmpty()) {
        if (category == 0)
            showCategory(categoryBeforeSearch);
        return;
    }
    // Only the first keystroke of a search records the category. From category 2, typing "r"
    // stores 2 and sets category to 0; adding "b" finds 0 and leaves the 2 in place for when the
    // field is emptied.
    if (category != 0)
        categoryBeforeSearch = category;
    category = 0;
    // The index holds lower-case prefixes: "RB" finds what "rb" does.
    setInstrumentList(MarketInstrumentManager::instance()->instrumentPrefixIndex().value(text.toLower()));
}

// Row 0 stands for all rows. The result is 0 while the table is empty, so callers test it before
// dividing by it.
int MainQuoteForm::rowHeight() const
{
    return dataTable->rowCount() > 0 ? dataTable->rowHeight(0) : 0;
}

void MainQuoteForm::setInstrumentList(const QList<InstrumentModel> &list)
{
    // updateViewData returns at once while this is false, so it cannot draw from a list and row
    // numbers that do not belong together yet.
    listReady = false;
    instrumentList = list;
    firstRow = 0;
    // The selected row named an instrument of the old list.
    selectedRow = -1;
    dataTable->setCurrentItem(nullptr);
    registration->markMoved();
    // Snapshots still being fetched for the old list carry a lower number and are dropped on
    // arrival. The new list has its own order, so the sort arrow goes as well.
    ++sortRequest;
    dataTable->horizontalHeader()->setSortIndicatorShown(false);
    dataTable->setRowCount(list.size());
    // A pageSize of 10 is replaced as soon as rows have a height: a table 600 high with rows of 30
    // gives 20. Other values are left to resizeEvent.
    if (pageSize == 10 && rowHeight() != 0)
        pageSize = dataTable->height() / rowHeight();
    // The timer is started even if an update is already pending, unlike in scheduleUpdate, so a
    // new list always gets a redraw of its own. With the flag set first, scroll events caused by
    // scrollToTop add no further timer.
    updatePending = true;
    dataTable->scrollToTop();
    QTimer::singleShot(updateDelayMs, this, &MainQuoteForm::updateViewData);
    listReady = true;
}

void MainQuoteForm::scheduleUpdate()
{
    // A registration out is followed by another for the new window.
    registration->markMoved();
    if (updatePending)
        return;
    // Requests made while an update is pending share it: several scroll steps within updateDelayMs
    // lead to one updateViewData, which reads firstRow only when it runs.
    updatePending = true;
    QTimer::singleShot(updateDelayMs, this, &MainQuoteForm::updateViewData);
}

void MainQuoteForm::resizeEvent(QResizeEvent *event)
{
    if (rowHeight() != 0) {
        const int size = dataTable->height() / rowHeight();
        // Only a change in the number of rows needs new registrations. With rows of 30, growing
        // from 600 to 615 keeps 20 rows and does nothing, while 630 gives 21 and schedules an
        // update.
        if (size != pageSize) {
            pageSize = size;
            scheduleUpdate();
        }
    }
    QWidget::resizeEvent(event);
}

void MainQuoteForm::showEvent(QShowEvent *event)
{
    // Ends the hold set by the constructor or the last hideEvent; the update scheduled next offers
    // the registration the rows now on screen.
    registration->show();
    scheduleUpdate();
    QWidget::showEvent(event);
}

void MainQuoteForm::hideEvent(QHideEvent *event)
{
    registration->hide();
    QWidget::hideEvent(event);
}

// Cells are created when first needed, so a long list costs items only for rows that have been on
// screen. setItem passes the ownership to the table.
QTableWidgetItem *MainQuoteForm::cellAt(int row, int column)
{
    QTableWidgetItem *cell = dataTable->item(row, column);
    if (cell)
        return cell;
    cell = new QTableWidgetItem;
    cell->setTextAlignment(Qt::AlignCenter);
    dataTable->setItem(row, column, cell);
    return cell;
}

void MainQuoteForm::updateViewData()
{
    if (!listReady)
        return;
    const QMap<QString, InstrumentModel> mains = MarketInstrumentManager::instance()->mainInstruments();
    QStringList visible;
    // The window is cut at the end of the list: with firstRow 95, pageSize 20 and 100 instruments,
    // end is min(115, 100) = 100 and rows 95 to 99 are filled.
    const int end = std::min(firstRow + std::min(pageSize, int(instrumentList.size())), int(instrumentList.size()));
    for (int row = std::max(0, firstRow); row < end; ++row) {
        const InstrumentModel &instrument = instrumentList.at(row);
        QTableWidgetItem *name = cellAt(row, 0);
        name->setText(instrument.instrumentName);
        name->setForeground(mains.contains(instrument.instrumentID) ? mainColour : otherColour);
        // Old prices may belong to another instrument after a scroll or sort, so they are cleared
        // until a quote arrives. "--" means no quote yet, whereas updateRow writes "-" for a quote
        // whose change cannot be computed.
        cellAt(row, 1)->setText(QStringLiteral("--"));
        cellAt(row, 2)->setText(QStringLiteral("--"));
        visible.append(instrument.instrumentID);
    }
    fitPriceColumns();
    // Hidden or unchanged, nothing is out any more; a registration keeps the
    // update pending until its answer.
    if (registration->update(visible) != VisibleQuoteRegistration::Outcome::Registering)
        updatePending = false;
}

QStringList MainQuoteForm::registeredIds() const
{
    return registration->registeredIds();
}

void MainQuoteForm::NoRegistMarket()
{
    registration->deregisterAll();
}

void MainQuoteForm::onSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    // The same window as in updateViewData: firstRow 95 with 100 instruments gives 95 + min(20, 5)
    // = 100. A quote for an instrument that has scrolled out matches no row and is dropped.
    const int end = firstRow + std::min(pageSize, int(instrumentList.size()) - firstRow);
    for (int row = std::max(0, firstRow); row < end; ++row) {
        if (instrumentList.at(row).instrumentID == quote.instrumentID) {
            updateRow(row, quote);
            return;
        }
    }
}

void MainQuoteForm::updateRow(int row, const InstrumentQuoteModel &quote)
{
    const int decimals = QuoteCellFormat::priceDecimals(quote.instrumentID);
    const bool combination = StringUtil::isCombinationInstrumentID(quote.instrumentID);
    const auto put = [this, row](int column, const QuoteCellFormat::Cell &cell) {
        QTableWidgetItem *item = cellAt(row, column);
        item->setText(cell.text);
        item->setForeground(cell.colour);
        widenPriceColumn(row, column);
    };
    put(1, QuoteCellFormat::price(quote.lastPrice, quote.preSettlementPrice, combination, decimals));
    if (validChange(quote))
        put(2, QuoteCellFormat::change(quote, decimals, true, combination));
    else
        put(2, QuoteCellFormat::Cell{QStringLiteral("-"), QuoteCellFormat::grey});
}

// The rows on screen changed: the price columns fit them, narrower too.
void MainQuoteForm::fitPriceColumns()
{
    dataTable->resizeColumnToContents(1);
    dataTable->resizeColumnToContents(2);
}

// A quote's text wider than its column widens the column, as fitting it to
// the rows would; only the changed cell is measured.
void MainQuoteForm::widenPriceColumn(int row, int column)
{
    // The extra pixel is for the grid line. A cell needing 61 gives 62 with the grid shown, so a
    // column of 60 grows to 62. This path never narrows a column; fitPriceColumns does that when
    // the visible rows change.
    const int needed = dataTable->sizeHintForIndex(dataTable->model()->index(row, column)).width()
                       + (dataTable->showGrid() ? 1 : 0);
    QHeaderView *header = dataTable->horizontalHeader();
    if (needed > header->sectionSize(column))
        header->resizeSection(column, needed);
}

void MainQuoteForm::onCurrentItemChanged(QTableWidgetItem *current)
{
    // The null item comes from setInstrumentList, which clears the current cell.
    if (!current || current->row() < 0 || current->row() >= instrumentList.size())
        return;
    update();
    const int row = current->row();
    // Moving to another column of the same row is no new selection.
    if (row == selectedRow)
        return;
    selectedRow = row;
    if (!instrumentList.at(row).instrumentID.isEmpty())
        currentInstrumentId = instrumentList.at(row).instrumentID;
    // The pending notice reads currentInstrumentId when it fires, so passing over rows 3, 4 and 5
    // within selectionDelayMs reports row 5 alone.
    if (selectionNoticePending)
        return;
    selectionNoticePending = true;
    QTimer::singleShot(selectionDelayMs, this, [this] {
        notifySelection();
        // Cleared only after the notice: a selection made by a receiver during the signal starts
        // no timer here, because notifySelection detects the changed id and schedules the repeat
        // itself.
        selectionNoticePending = false;
    });
}

void MainQuoteForm::notifySelection()
{
    const QString notified = currentInstrumentId;
    // The list is handed over before the signal, so that receivers already find the one the
    // instrument was chosen from.
    MarketInstrumentManager::instance()->setCurrentInstrumentList(instrumentList);
    emit instrumentChaneged(currentInstrumentId);
    if (currentInstrumentId != notified)
        QTimer::singleShot(selectionDelayMs, this, &MainQuoteForm::notifySelection);
}

// Leaves exactly one of the two actions visible, depending on whether the selected instrument is a
// custom one. False means no row is selected, and the caller then opens no menu.
bool MainQuoteForm::updateCustomActions()
{
    if (selectedRow < 0 || selectedRow >= instrumentList.size())
        return false;
    const bool favourite =
        MarketInstrumentManager::instance()->customInstruments().contains(instrumentList.at(selectedRow).instrumentID);
    actAddCustom->setVisible(!favourite);
    actRemoveCustom->setVisible(favourite);
    return true;
}

// Sorting by name needs only the list and is done at once, by instrument id rather than by the
// displayed name. Price and change need quotes for rows that are off screen too, so snapshots of
// the whole list are fetched and snapshotsArrived does the sorting.
void MainQuoteForm::sortByColumn(int column, Qt::SortOrder order)
{
    dataTable->horizontalHeader()->setSortIndicatorShown(true);
    const bool ascending = order != Qt::DescendingOrder;
    // Raised for each column, name included, so a slower price sort asked for earlier cannot
    // overwrite a later order.
    const quint64 request = ++sortRequest;
    if (column == 0) {
        std::stable_sort(instrumentList.begin(), instrumentList.end(),
                         [ascending](const InstrumentModel &a, const InstrumentModel &b) {
                             return ascending ? a.instrumentID < b.instrumentID : a.instrumentID > b.instrumentID;
                         });
        scheduleUpdate();
        return;
    }
    if (instrumentList.isEmpty())
        return;
    QStringList outer;
    QStringList inner;
    // An id containing a dot goes to outer, any other to inner; the fetch takes the two groups as
    // separate arguments.
    for (const InstrumentModel &instrument : qAsConst(instrumentList))
        (instrument.instrumentID.contains(QLatin1Char('.')) ? outer : inner).append(instrument.instrumentID);
    const QuoteSnapshotFetcher::Fetch fetch = fetchSnapshots;
    const std::shared_ptr<QuoteListenerLink> listener = registration->ownerLink();
    // The fetch blocks on the servers: it runs on the pool, never on the GUI
    // thread.
    PooledTask::start([this, fetch, listener, outer, inner, request, column, order] {
        const QuoteSnapshotFetcher::Pairs pairs = fetch(outer, inner);
        listener->post([this, request, column, order, pairs] { snapshotsArrived(request, column, order, pairs); });
    });
}

void MainQuoteForm::snapshotsArrived(quint64 request, int column, Qt::SortOrder order,
                                     QuoteSnapshotFetcher::Pairs pairs)
{
    // An outdated reply is dropped, and an empty one leaves the list in its present order.
    if (request != sortRequest || pairs.isEmpty())
        return;
    const bool ascending = order != Qt::DescendingOrder;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [column, ascending](const QuoteSnapshotFetcher::Pair &a, const QuoteSnapshotFetcher::Pair &b) {
                         if (column == 1) {
                             const float x = a.second.lastPrice;
                             const float y = b.second.lastPrice;
                             return ascending ? x < y : x > y;
                         }
                         const bool validA = validChange(a.second);
                         const bool validB = validChange(b.second);
                         // Quotes without a valid change go last in both directions. Changes of
                         // 2%, none and -1% become -1%, 2%, none when ascending and 2%, -1%, none
                         // when descending.
                         if (!validA)
                             return false;
                         if (!validB)
                             return true;
                         return ascending ? changeOf(a.second) < changeOf(b.second)
                                          : changeOf(a.second) > changeOf(b.second);
                     });
    QList<InstrumentModel> sorted;
    QList<InstrumentModel> rest = instrumentList;
    // Each match moves from rest to sorted, so a repeated pair adds no second row and an id not in
    // the list adds none. A list A, B, C with pairs C, A gives C, A and then B from the rest.
    for (const QuoteSnapshotFetcher::Pair &pair : qAsConst(pairs)) {
        for (auto it = rest.begin(); it != rest.end();) {
            if (it->instrumentID == pair.first) {
                sorted.append(*it);
                it = rest.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Instruments the servers sent no snapshot of stay, after the others:
    // the table keeps one row per instrument.
    sorted.append(rest);
    instrumentList = sorted;
    dataTable->setRowCount(instrumentList.size());
    // The cells still show the old order until this update rewrites them and registers the ids now
    // in the window.
    scheduleUpdate();
}
