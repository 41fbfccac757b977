/*
 * Keeps the orders of the trading accounts in one list and shows them in a filtered table from
 * which they can be cancelled. Changes come in through updateOrders and removeAccountRows, which
 * alter the list and ask for a rebuild; scrolling, resizing, showing and a new filter ask the same
 * way. requestRebuild folds these requests into one timer shot, and rebuildTable then writes only
 * the rows around the visible range. Cancelling one order or all of them ends in sendCancel, which
 * checks the state, writes the log and hands the request to the engine.
 */
#include "form/trade/panel/InputOrderPanelWidget.h"

#include "coreWidgets/FlowLayout.h"
#include "coreWidgets/TableColumnFit.h"
#include "form/trade/panel/TradePanelTable.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/CancelRecord.h"
#include "manager/trade/CancelRefusal.h"
#include "model/PriceText.h"
#include "util/CodeText.h"
#include "util/LogManager.h"
#include "util/StringUtil.h"
#include "util/UiScale.h"

#include "ui_InputOrderPanelWidget.h"

#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include <easylogging++.h>

namespace {

// Column indexes into the table in setupTable and the cell numbers in updateRowData; moving a
// column means changing all three places.
constexpr int kStatusColumn = 3;
constexpr int kAccountColumn = 14;
// The usual drop ranks of the account and time columns. rebuildTable derives the threshold for the
// status text from them, so the time has to stay one rank below the account.
constexpr int kAccountDropRank = 4;
constexpr int kTimeDropRank = 3;

} // namespace

// Starts with empty services, so the other constructor falls back to the process-wide instances
// for all four.
InputOrderPanelWidget::InputOrderPanelWidget(QWidget *parent)
    : InputOrderPanelWidget(parent, Services())
{
}

InputOrderPanelWidget::InputOrderPanelWidget(QWidget *parent, const Services &given)
    : QWidget(parent)
    , ui(std::make_unique<Ui::InputOrderPanelWidgetClass>())
    , services(given)
{
    // Creates the widgets, so it must run before anything below reaches through ui.
    ui->setupUi(this);
    // The filters and the cancel button break into lines in a narrow panel.
    FlowLayout::replaceRow(ui->verticalLayout, ui->horizontalLayout);
    // The row has been replaced by the flow layout; clearing the pointer keeps later code from
    // using it.
    ui->horizontalLayout = nullptr;
    if (!services.traders)
        services.traders = TraderDataManager::instance();
    if (!services.engine)
        services.engine = LOCTradeProcessManager::instance();
    if (!services.instruments)
        services.instruments = MarketInstrumentManager::instance();
    if (!services.products)
        services.products = MarketProductManager::instance();
    ui->pushButton->hide();
    ui->pushButton_2->hide();
    // Needs the table from setupUi and creates columnFit, which leastReadableWidth and
    // rebuildTable use without a null check.
    setupTable();

    contextMenu = new QMenu(ui->dataTable);
    cancelAction = new QAction(tr("撤单"), ui->dataTable);
    contextMenu->addAction(cancelAction);
    connect(cancelAction, &QAction::triggered, this, &InputOrderPanelWidget::cancelSelectedOrder);
    connect(ui->dataTable, &QWidget::customContextMenuRequested, this,
            [this] { contextMenu->popup(QCursor::pos()); });
    // A double click triggers the same action as the menu entry, so both end in
    // cancelSelectedOrder.
    connect(ui->dataTable, &QTableWidget::cellDoubleClicked, cancelAction, [this] { cancelAction->trigger(); });
    // Rows outside the view are not filled, so scrolling has to lead to a rebuild.
    connect(ui->dataTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &InputOrderPanelWidget::scrollValueChanged);
    connect(ui->radioButtonAll, &QRadioButton::clicked, this, [this] { setFilter(FilterAll); });
    connect(ui->radioButtonCanceled, &QRadioButton::clicked, this, [this] { setFilter(FilterCancelled); });
    connect(ui->radioButtonCanCancel, &QRadioButton::clicked, this, [this] { setFilter(FilterCancellable); });
    connect(ui->btnAllCancel, &QPushButton::clicked, this, &InputOrderPanelWidget::cancelAllOrders);
}

// Defined here because the unique_ptr needs the complete ui class to delete it.
InputOrderPanelWidget::~InputOrderPanelWidget() = default;

void InputOrderPanelWidget::setupTable()
{
    // dropRank: where the panel is too narrow for every column, the highest
    // gives way first; the instrument, side, offset, price and volume
    // always stay, the state goes last.
    static const struct
    {
        // Source text for tr(), looked up when the headers are set.
        const char *header;
        int width;
        int dropRank;
    } columns[kColumnCount] = {{"时间", 100, kTimeDropRank},   {"品种", 100, 8},   {"合约", 120, 0},  {"状态", 100, 1},
                               {"买卖", 70, 0},    {"开平", 70, 0},    {"委托价", 120, 0}, {"委托量", 70, 0},
                               {"可撤", 70, 2},    {"已成交", 70, 5},  {"已撤单", 70, 7}, {"成交价", 120, 6},
                               {"投保", 90, 9},    {"svsid", 70, 10},  {"账号", 120, kAccountDropRank}};
    QTableWidget *table = ui->dataTable;
    table->setColumnCount(kColumnCount);
    QStringList headers;
    QVector<int> dropRanks;
    for (const auto &column : columns) {
        headers << tr(column.header);
        dropRanks << column.dropRank;
    }
    table->setHorizontalHeaderLabels(headers);
    // Widths are given for scale 1 and cut to whole pixels: 70 at a scale of 1.25 gives 87.
    for (int i = 0; i < kColumnCount; ++i)
        table->setColumnWidth(i, int(columns[i].width * uiScaleFactor));
    TradePanelTable::setUp(table);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    columnFit = new TableColumnFit(table, dropRanks);
}

// The columns that never give way plus what surrounds them: both frame edges and the vertical
// scroll bar, which is counted even while it is hidden. InputOrderFormLayout builds its readable
// width on this.
int InputOrderPanelWidget::leastReadableWidth() const
{
    const QTableWidget *table = ui->dataTable;
    return columnFit->leastWidth() + 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
}

// The one test for open orders, shared by the filter, the cancellable volume column and
// sendCancel, so that these agree on which orders can be cancelled.
bool InputOrderPanelWidget::isCancellable(const LOCOrderModel &order)
{
    return order.status == '0' || order.status == '1';
}

void InputOrderPanelWidget::updateOrders(const QList<LOCOrderModel> &changed, TraderDataManager::OrderChangeType type)
{
    switch (type) {
    case TraderDataManager::OrderChangeType_Init:
        // The batch is appended without looking for orders already listed, so an account that is
        // loaded again needs its old rows taken out with removeAccountRows first.
        orders.append(changed);
        // Newest first, by date and then by time. The whole list is sorted, so the orders of
        // several accounts mix; the stable sort keeps equal times in their earlier order.
        std::stable_sort(orders.begin(), orders.end(), [](const LOCOrderModel &a, const LOCOrderModel &b) {
            if (a.insertDate != b.insertDate)
                return a.insertDate > b.insertDate;
            return a.insertTime > b.insertTime;
        });
        break;
    case TraderDataManager::OrderChangeType_Add:
        // One row an order: one already listed is brought up to date.
        for (const LOCOrderModel &order : changed) {
            // New orders go to the top without sorting. For a batch of A then B, B ends up above
            // A.
            if (!mergeProgress(order))
                orders.prepend(order);
        }
        break;
    case TraderDataManager::OrderChangeType_Update:
        // An update for an order that is not listed is dropped; only Add and Init create rows.
        for (const LOCOrderModel &order : changed)
            mergeProgress(order);
        break;
    }
    ui->dataTable->setRowCount(orders.size());
    requestRebuild(kRebuildMs);
}

// An order is identified by its key together with its account, since the key alone is not taken as
// unique across accounts. Only the fields that change during an order's life are copied;
// instrument, price, volume and insert time stay as first listed. Returns false when nothing
// matches, which tells the Add case to insert.
bool InputOrderPanelWidget::mergeProgress(const LOCOrderModel &order)
{
    for (LOCOrderModel &stored : orders) {
        if (stored.orderKey != order.orderKey || stored.tradeId != order.tradeId)
            continue;
        stored.tradedAveragePrice = order.tradedAveragePrice;
        stored.status = order.status;
        stored.statusMessage = order.statusMessage;
        stored.volumeRemaining = order.volumeRemaining;
        stored.volumeTraded = order.volumeTraded;
        stored.volumeNotFilled = order.volumeNotFilled;
        stored.updateTime = order.updateTime;
        stored.orderSysId = order.orderSysId;
        stored.sequence = order.sequence;
        return true;
    }
    return false;
}

QString InputOrderPanelWidget::statusText(const LOCOrderModel &order)
{
    const QString status = orderStatusText(order.status);
    if (order.status != LOCTradeOrderStatusType_Error)
        return status;
    // The adapter writes a refusal by answer as "Error:<id>|<text>"; an
    // exchange's refusal comes as its own status text.
    QString reason = order.statusMessage;
    // Cuts at the first bar: "Error:31|no funds" becomes "no funds". Text without both the prefix
    // and a bar stays whole.
    if (reason.startsWith(QLatin1String("Error:")) && reason.contains(QLatin1Char('|')))
        reason = reason.mid(reason.indexOf(QLatin1Char('|')) + 1);
    reason = reason.trimmed();
    // An empty reason leaves the plain status, without a dangling colon.
    return reason.isEmpty() ? status : tr("%1：%2").arg(status, reason);
}

// The key is taken by value: were it a reference to the tradeId of a listed order, remove_if could
// overwrite it while still comparing.
void InputOrderPanelWidget::removeAccountRows(QString accountKey)
{
    orders.erase(std::remove_if(orders.begin(), orders.end(),
                                [&](const LOCOrderModel &order) { return order.tradeId == accountKey; }),
                 orders.end());
    ui->dataTable->setRowCount(orders.size());
    requestRebuild(kRebuildMs);
}

// Writes one order into a table row, where row is the position in the filtered view and not the
// index in orders. Items are created once and reused, so each call has to reset text and colour of
// what an earlier order left there. Where instrument or product is unknown the row is still
// filled, with "--" for the missing names.
void InputOrderPanelWidget::updateRowData(int row, const LOCOrderModel &order)
{
    QTableWidget *table = ui->dataTable;
    if (table->rowCount() < row + 1)
        table->setRowCount(row + 1);
    bool instrumentFound = false;
    const InstrumentModel instrument = services.instruments->getInstrument(order.instrumentId, &instrumentFound);
    if (!instrumentFound)
        LOG(ERROR) << QStringLiteral("无法获取instrument的基本数据:%1").arg(order.instrumentId);
    bool productFound = false;
    ProductModel product;
    // The product is looked up from the instrument, so a missing instrument leaves both unfound
    // and both errors are logged.
    if (instrumentFound)
        product = services.products->getProductModel(instrument, &productFound);
    if (!productFound)
        LOG(ERROR) << QStringLiteral("无法获取product的基本数据:%1").arg(instrument.productID);
    const int decimals = PriceText::decimals(instrument, product);
    const bool combination = instrumentFound && instrument.category == InstrumentModel::Combination;
    const bool cancellable = isCancellable(order);

    // Returns the item so that callers can attach data or a tooltip. The colour defaults to black,
    // which also clears the colour of the order shown there before.
    const auto cell = [&](int column, const QString &text, const QColor &color = QColor(Qt::black)) {
        QTableWidgetItem *item = table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, item);
        }
        item->setText(text);
        item->setForeground(color);
        return item;
    };
    // The first cell carries a copy of the whole order; cancelSelectedOrder reads it back, so it
    // must be set on each refill.
    cell(0, order.insertTime)->setData(Qt::UserRole, QVariant::fromValue(order));
    cell(1, productFound ? product.name : QStringLiteral("--"));
    cell(2, instrumentFound ? instrument.instrumentID : QStringLiteral("--"));
    const QColor statusColor = order.status == '2' ? TradePanelTable::green
                               : (order.status == '3' || order.status == '4') ? TradePanelTable::red
                                                                               : QColor(Qt::black);
    const QString status = statusText(order);
    QTableWidgetItem *statusCell = cell(3, status, statusColor);
    // The tooltip holds the full text, including a reason that the column may cut.
    statusCell->setToolTip(status);
    // A refusal's reason may be cut where the row has no room for it: the
    // time and the account of the row come first.
    statusCell->setData(TableColumnFit::NeededTextRole, orderStatusText(order.status));
    if (order.direction == LOCTradeDirectionType_Buy)
        cell(4, tr("买"), TradePanelTable::red);
    else
        cell(4, tr("卖"), TradePanelTable::green);
    cell(5, offsetFlagText(order.offset));
    cell(6, order.priceType == '1' ? tr("市价") : formatPriceText(order.limitPrice, decimals, combination));
    cell(7, QString::number(order.volume));
    // The remaining volume counts as cancellable only while the order is open. For 10 lots with 4
    // remaining, an open order shows 4 here, 6 traded and 0 cancelled; with status '3' it shows
    // "--", 6 and 4.
    cell(8, cancellable ? QString::number(order.volumeRemaining) : QStringLiteral("--"));
    cell(9, QString::number(order.volume - order.volumeRemaining));
    cell(10, QString::number(order.status == '3' ? order.volumeRemaining : 0));
    // An average can fall between two price steps, so its decimals are worked out separately from
    // those of the order price.
    cell(11, formatPriceText(order.tradedAveragePrice, PriceText::averageDecimals(decimals), false));
    cell(12, QString(QChar(char(order.hedge))));
    cell(13, order.orderSysId);
    cell(14, order.accountName);
    // Must come after the cells are written, since it logs an error for a column without an item.
    setRowBackgroundColor(row, QColor(0, 0, 0, 0));
}

void InputOrderPanelWidget::setRowBackgroundColor(int row, QColor color)
{
    for (int column = 0; column < kColumnCount; ++column) {
        QTableWidgetItem *item = ui->dataTable->item(row, column);
        if (!item) {
            LOG(ERROR) << QStringLiteral("无法设置该cell的背景色:(%1, %2)").arg(row).arg(column);
            continue;
        }
        item->setBackground(color);
    }
}

// Folds a burst of changes into one rebuild. While one is pending further requests are ignored
// along with their delay, so the first request decides when it runs: a filter change does not
// hasten a rebuild already waiting.
void InputOrderPanelWidget::requestRebuild(int ms)
{
    if (rebuildPending)
        return;
    rebuildPending = true;
    // With this as context the timer does not fire once the panel is destroyed.
    QTimer::singleShot(ms, this, &InputOrderPanelWidget::rebuildTable);
}

void InputOrderPanelWidget::rebuildTable()
{
    // A hidden panel does no work. The flag must be cleared here, or the request from showEvent
    // would be ignored and the table would stay stale.
    if (!isVisible()) {
        rebuildPending = false;
        return;
    }
    // Taken once so that the whole pass uses one range; the end of the method compares them with
    // the members again.
    const int first = firstVisibleRow;
    const int count = visibleRowCount;
    int rows = 0;
    if (filter == FilterAll) {
        rows = orders.size();
        ui->dataTable->setRowCount(rows);
        // Only rows in view are written: with first 10 and count 20 these are rows 10 to 29. The
        // others may be without items or hold an older order until they are scrolled to.
        for (int row = first; row < first + count && row < orders.size(); ++row)
            updateRowData(row, orders.at(row));
    } else {
        // rows counts the matches so far and doubles as the table row: if orders 0, 2 and 5 match,
        // they go to rows 0, 1 and 2. The loop runs to the end even past the view, because the
        // total sets the row count.
        for (const LOCOrderModel &order : orders) {
            const bool matches = filter == FilterCancelled ? order.status == '3' : isCancellable(order);
            if (!matches)
                continue;
            if (rows >= first && rows <= first + count)
                updateRowData(rows, order);
            ++rows;
        }
    }
    // Cuts off rows left from a longer view; updateRowData only ever adds rows.
    ui->dataTable->setRowCount(rows);
    // The orders of several accounts: a row without its account tells
    // nobody whose order it is, and its time tells which of them was sent
    // when. A refusal's reason reads whole where the columns needed less
    // give way for it: with one account the time and the account as well,
    // with several only those after them.
    const bool severalAccounts = std::any_of(orders.begin(), orders.end(), [this](const LOCOrderModel &order) {
        // With an empty list any_of never calls this, so first() is not reached without an
        // element.
        return order.tradeId != orders.first().tradeId;
    });
    // Rank 0 keeps the account column in place whatever the width. The status threshold then
    // becomes 5, above the time's rank 3; with a single account it is 2, below both time and
    // account.
    columnFit->setDropRank(kAccountColumn, severalAccounts ? 0 : kAccountDropRank);
    columnFit->setTextsOutrank(kStatusColumn, severalAccounts ? kAccountDropRank + 1 : kTimeDropRank - 1);
    // Runs after the rows and ranks are set, as the fit depends on both.
    columnFit->refit();
    rebuildPending = false;
    // Changing the row count can move the scroll bar, and requests made during the pass were
    // swallowed because rebuildPending was still set. Only after the flag is cleared can a range
    // that moved meanwhile get its own rebuild.
    if (first != firstVisibleRow || count != visibleRowCount)
        requestRebuild(kRebuildMs);
}

void InputOrderPanelWidget::resizeEvent(QResizeEvent *event)
{
    const int rowHeight = ui->dataTable->rowHeight(0);
    // Guards the division: the height is 0 while the table has no first row.
    if (rowHeight != 0) {
        // Uses the full table height, header included: 400 pixels at 25 a row give 16.
        const int count = ui->dataTable->height() / rowHeight;
        if (count != visibleRowCount) {
            visibleRowCount = count;
            requestRebuild(kRebuildMs);
        }
    }
    QWidget::resizeEvent(event);
}

void InputOrderPanelWidget::showEvent(QShowEvent *event)
{
    // Makes up for the rebuilds skipped while the panel was hidden.
    requestRebuild(kRebuildMs);
    QWidget::showEvent(event);
}

// The scroll value is used directly as a row index, which holds as long as the table scrolls by
// whole rows and not by pixels.
void InputOrderPanelWidget::scrollValueChanged(int value)
{
    if (value == firstVisibleRow)
        return;
    firstVisibleRow = value;
    requestRebuild(kRebuildMs);
}

void InputOrderPanelWidget::setFilter(int value)
{
    if (value == filter)
        return;
    filter = value;
    requestRebuild(kFilterRebuildMs);
}

// Hands one cancel request to the engine. Returns true when it was sent, which says nothing about
// its success, and false when the order is not open or the duplicate check stops it. logLine also
// copies the messages to the program log, as cancelAllOrders wants.
bool InputOrderPanelWidget::sendCancel(const LOCOrderModel &order, bool logLine)
{
    if (!isCancellable(order) || services.traders->checkOrderCancelDuplication(order.tradeId, order.orderKey))
        return false;
    const QString text = CancelRecord::started(order);
    LogManager::instance()->addLog(1, text);
    if (logLine)
        LOG(INFO) << text;
    // A refusal may come after this method has returned, so the callback captures logLine by value
    // and refers neither to the panel nor to the order.
    services.engine->reqOrderAction(order.tradeId, order.orderKey,
                                    CancelRefusal::reportTo(order.accountName, [logLine](const QString &refusal) {
                                        LogManager::instance()->addLog(LogLevelError, refusal);
                                        if (logLine)
                                            LOG(INFO) << refusal;
                                    }));
    return true;
}

void InputOrderPanelWidget::cancelSelectedOrder()
{
    const QList<QTableWidgetItem *> selected = ui->dataTable->selectedItems();
    if (selected.isEmpty())
        return;
    // Whichever cell is selected, the order sits in column 0 of its row. A row that was never in
    // view has no item there, and nothing is sent.
    const QTableWidgetItem *first = ui->dataTable->item(selected.first()->row(), 0);
    if (!first)
        return;
    // This is the order as of the last refill of the row, so its status is the one the user saw.
    sendCancel(first->data(Qt::UserRole).value<LOCOrderModel>(), false);
}

void InputOrderPanelWidget::cancelAllOrders()
{
    // The paced loop processes events, so a second click could start a
    // second loop over the same orders; the button stays off until it ends.
    if (cancellingAll)
        return;
    cancellingAll = true;
    ui->btnAllCancel->setEnabled(false);
    const QString start = tr("用户执行了一键撤单");
    LogManager::instance()->addLog(1, start);
    LOG(INFO) << start;
    // The panel can be destroyed while events are processed below; the QPointer then turns null.
    const QPointer<InputOrderPanelWidget> self(this);
    // Updates arriving during the waits change orders, which would invalidate a loop over the
    // member itself. The list is not filtered: orders hidden by the current filter are cancelled
    // too.
    const QList<LOCOrderModel> snapshot = orders;
    for (const LOCOrderModel &order : snapshot) {
        // The pause follows only a request that was really sent, so closed orders cost no time.
        if (sendCancel(order, true))
            StringUtil::waitWithEvents(cancelPaceMs);
        // Must be checked before any member is touched again, including the next sendCancel.
        if (!self)
            return;
    }
    cancellingAll = false;
    ui->btnAllCancel->setEnabled(true);
}
