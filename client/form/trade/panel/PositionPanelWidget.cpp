/*
 * Shows the positions as a sortable table with its first column frozen, and closes them by
 * percentage or all at once. Position changes go into m_positions; a delayed refresh turns these
 * into m_rows, sorts them, finds the selected position again and fills just the rows around the
 * view. The selection is held as a position key, not a row number, because rows move with each
 * sort and rebuild. Closing starts from that key, reads the account books again, has the planner
 * work out steps, and logs or sends them one by one. m_actionRunning keeps a percentage close and
 * a clear-all from overlapping while a question is open or a clear run is under way.
 */
#include "form/trade/panel/PositionPanelWidget.h"

#include "coreWidgets/FlowLayout.h"
#include "coreWidgets/TableColumnFit.h"
#include "form/trade/panel/PositionBookRows.h"
#include "form/trade/panel/PositionClearRun.h"
#include "form/trade/panel/PositionClosePlanner.h"
#include "form/trade/panel/PositionColumnOrder.h"
#include "form/trade/panel/PositionQuoteValuation.h"
#include "form/trade/panel/PositionTableBuilder.h"
#include "form/trade/panel/TradePanelTable.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/TraderDataManager.h"
#include "model/PriceText.h"
#include "util/CodeText.h"
#include "util/CustomNoUtil.h"
#include "util/MoneyText.h"
#include "util/UiScale.h"

#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <easylogging++.h>

#include <cmath>

namespace {

const QColor kBlack(0, 0, 0);

// Red for gains and green for losses is the Chinese market's convention. NaN fails both tests and
// would come out green, so callers pass a figure that is a number.
QColor signColour(double value)
{
    return value == 0.0 ? kBlack : value > 0.0 ? TradePanelTable::red : TradePanelTable::green;
}

// The colour of a money figure as its text shows it, to the cent.
QColor moneyColour(double value)
{
    return signColour(MoneyText::toCent(value));
}

// A running grid answers every fill of its account in its instrument, the
// clear-all's closes among them, with an open: the account would hold the
// position again at once. So the clear-all stops the running grids of the
// accounts it clears (the selected ones logged in), says so in its question,
// and the conditional-order list shows them stopped.
QList<GridCondModel> gridsToStop(const TradePanelServices &services)
{
    // The status test leaves out selected accounts that are not in the normal state, so their
    // grids keep running.
    QStringList cleared;
    for (const TraderDataManagerTypes::TraderData *account : services.traderData->getSelectedTraderData()) {
        if (account->status == TraderStatus_Normal)
            cleared.append(account->tradeId);
    }
    QList<GridCondModel> running;
    for (const GridCondModel &grid : services.grids()) {
        if (grid.isStart && cleared.contains(grid.accountId))
            running.append(grid);
    }
    return running;
}

struct Column {
    const char *header;
    int width;
    // Where the panel is too narrow for every column, the highest gives
    // way first; 0 always stays.
    int dropRank;
};

// The position in this array is the column number used by the comparator, by updateRowData and by
// the account lookup in currentCellChanged, so a column can't be moved here alone. Widths are
// unscaled. Ranks 1 to 17 occur once each: the column ranked 17 goes first and the one ranked 1
// last, while product, instrument, direction and lots stay. The headers are marked for translation
// here and translated in buildForm.
const Column kColumns[PositionColumnOrder::columnCount] = {
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "品种"), 100, 0},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "合约"), 120, 0},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "到期日(天)"), 110, 13},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "方向"), 60, 0},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "持仓"), 70, 0},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "可用"), 70, 2},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "昨仓"), 70, 8},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "今仓"), 70, 7},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "开仓均价"), 100, 3},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "盈利价差"), 100, 11},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "逐笔浮盈"), 100, 5},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "浮盈比例"), 100, 10},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "保证金"), 100, 9},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "资金占比"), 90, 12},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "持仓均价"), 100, 6},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "盯市浮盈"), 100, 1},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "逐笔浮盈(基币)"), 110, 16},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "盯市浮盈(基币)"), 110, 17},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "币种"), 60, 15},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "投保"), 60, 14},
    {QT_TRANSLATE_NOOP("PositionPanelWidget", "账号"), 140, 4},
};

// Shared by the main and the frozen table so both look alike. Section -1 means no column is sorted
// until the user clicks a header, and clickable sections are what let that click reach
// sortIndicatorChanged.
void setUpTable(QTableWidget *table)
{
    TradePanelTable::setUp(table);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionsClickable(true);
    table->horizontalHeader()->setSortIndicatorShown(false);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

QTableWidgetItem *cell(QTableWidget *table, int row, int column)
{
    return TradePanelTable::cell(table, row, column);
}

} // namespace

PositionPanelWidget::PositionPanelWidget(QWidget *parent, TradePanelServices services)
    : QWidget(parent)
    , m_services(TradePanelServices::withDefaults(std::move(services)))
{
    buildForm();
}

PositionPanelWidget::~PositionPanelWidget() = default;

// The order of the steps matters: the columns must exist before their labels and widths are set,
// the frozen table copies the scaled width of column 0, and the signals are connected last, once
// both tables and the buttons exist.
void PositionPanelWidget::buildForm()
{
    setObjectName("PositionPanelWidgetClass");
    setWindowTitle("PositionPanelWidget");
    resize(902, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    m_dataTable = new QTableWidget(this);
    m_dataTable->setObjectName("dataTable");
    layout->addWidget(m_dataTable);
    layout->addLayout(buildCloseButtons());

    m_dataTable->setColumnCount(PositionColumnOrder::columnCount);
    QStringList headers;
    for (const Column &column : kColumns)
        headers.append(tr(column.header));
    m_dataTable->setHorizontalHeaderLabels(headers);
    setUpTable(m_dataTable);
    QVector<int> dropRanks;
    for (int c = 0; c < PositionColumnOrder::columnCount; ++c) {
        // The scaled width is cut to whole pixels: 110 at a factor of 1.25 is 137.5 and becomes
        // 137.
        m_dataTable->setColumnWidth(c, int(kColumns[c].width * uiScaleFactor));
        dropRanks << kColumns[c].dropRank;
    }
    // The ranks are passed in column order; refreshRows asks for the refit after the texts have
    // been filled in.
    m_columnFit = new TableColumnFit(m_dataTable, dropRanks);

    buildFrozenTable();

    m_contextMenu = new QMenu(this);
    connect(m_contextMenu->addAction(tr("移仓换月")), &QAction::triggered, this,
            &PositionPanelWidget::showRollOverDialog);
    connect(m_contextMenu->addAction(tr("手动止盈止损")), &QAction::triggered, this,
            &PositionPanelWidget::showManualStopLossDialog);
    m_dataTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_dataTable, &QWidget::customContextMenuRequested, this, &PositionPanelWidget::showContextMenu);

    connectCloseButtons();
    connectTables();
}

// In a narrow panel the row breaks into lines rather than cut a caption.
FlowLayout *PositionPanelWidget::buildCloseButtons()
{
    auto *buttons = new FlowLayout;
    buttons->setSpacing(6);
    buttons->setContentsMargins(6, 0, 0, 6);
    m_radioButtonCombine = new QRadioButton(tr("合并持仓"), this);
    m_radioButtonCombine->setObjectName("radioButtonCombine");
    m_radioButtonSeparate = new QRadioButton(tr("明细持仓"), this);
    m_radioButtonSeparate->setObjectName("radioButtonSeparate");
    // setChecked emits no clicked signal, so setDisplayMode does not run for this start state. The
    // button checked here has to agree with the initial value of m_displayMode.
    m_radioButtonSeparate->setChecked(true);
    buttons->addWidget(m_radioButtonCombine);
    buttons->addWidget(m_radioButtonSeparate);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const auto button = [this, buttons](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumSize(80, 30);
        buttons->addWidget(b);
        return b;
    };
    m_btnClose33 = button("btnClose33", tr("平33%"));
    m_btnClose50 = button("btnClose50", tr("平50%"));
    m_btnClose100 = button("btnClose100", tr("平100%"));
    m_btnCloseCustom = button("btnCloseCustom", tr("自定义"));
    m_lineEditCloseCustom = new QLineEdit(this);
    m_lineEditCloseCustom->setObjectName("lineEditCloseCustom");
    m_lineEditCloseCustom->setMinimumHeight(30);
    m_lineEditCloseCustom->setMaximumWidth(60);
    // Accepts 1 to 99 and 100, without leading zeros, so "0", "05" and "101" can't be entered and
    // the custom button gets a percentage from 1 to 100.
    m_lineEditCloseCustom->setValidator(
        new QRegExpValidator(QRegExp("^(([1-9][0-9]|[1-9])|100)$"), m_lineEditCloseCustom));
    buttons->addWidget(m_lineEditCloseCustom);
    m_btnClearStorage = button("btnClearStorage", tr("一键清仓"));
    return buttons;
}

// The frozen table is a one-column copy laid over the main table's first column, so that the
// product stays in sight while the rest scrolls sideways. It is in no layout: placeFrozenTable
// sets its geometry. Its own scroll bars are hidden because its position is tied to the main
// table's.
void PositionPanelWidget::buildFrozenTable()
{
    m_frozenTable = new QTableWidget(this);
    m_frozenTable->setObjectName("frozenTable");
    m_frozenTable->setColumnCount(1);
    m_frozenTable->setHorizontalHeaderLabels({tr(kColumns[0].header)});
    setUpTable(m_frozenTable);
    m_frozenTable->setFrameShape(QFrame::NoFrame);
    m_frozenTable->setFrameShadow(QFrame::Plain);
    m_frozenTable->setLineWidth(0);
    m_frozenTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_frozenTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenTable->setColumnWidth(0, m_dataTable->columnWidth(0));
    // Puts the main table below the overlay in the stacking order; otherwise its first column
    // would cover the frozen one.
    m_dataTable->stackUnder(m_frozenTable);
    placeFrozenTable();
}

void PositionPanelWidget::connectCloseButtons()
{
    connect(m_btnClose33, &QPushButton::clicked, this, [this] { closePositionPercent(33); });
    connect(m_btnClose50, &QPushButton::clicked, this, [this] { closePositionPercent(50); });
    connect(m_btnClose100, &QPushButton::clicked, this, [this] { closePositionPercent(100); });
    connect(m_btnCloseCustom, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const int percent = m_lineEditCloseCustom->text().toInt(&ok, 10);
        // An empty field doesn't convert, so clicking the button without a number does nothing.
        if (ok)
            closePositionPercent(percent);
    });
    connect(m_lineEditCloseCustom, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The caption follows the field: "25" turns it into "平25%", and clearing the field brings
        // the neutral caption back.
        m_btnCloseCustom->setText(text.isEmpty() ? tr("自定义") : tr("平%1%").arg(text));
    });
    connect(m_btnClearStorage, &QPushButton::clicked, this, &PositionPanelWidget::clearStorageSlot);
    // clicked is used rather than toggled, which would fire for both radio buttons whenever the
    // choice changes.
    connect(m_radioButtonCombine, &QRadioButton::clicked, this, [this] { setDisplayMode(PositionDisplayMerged); });
    connect(m_radioButtonSeparate, &QRadioButton::clicked, this, [this] { setDisplayMode(PositionDisplayDetail); });
}

void PositionPanelWidget::connectTables()
{
    connect(m_dataTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { sortIndicatorChanged(false, section, order); });
    connect(m_frozenTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { sortIndicatorChanged(true, section, order); });
    // The overlay has to follow the width of the column it covers, or the main table's own first
    // column would show beside it.
    connect(m_dataTable->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int index, int, int newSize) {
                if (index == 0)
                    m_frozenTable->setColumnWidth(0, newSize);
                if (index <= 1)
                    placeFrozenTable();
            });
    // Row heights are copied row by row, so that the frozen rows stay level with the main ones.
    connect(m_dataTable->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int index, int, int newSize) { m_frozenTable->setRowHeight(index, newSize); });
    connect(m_dataTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PositionPanelWidget::scrollValueChanged);
    // The two scroll bars drive each other. This ends by itself, because setting a scroll bar to
    // the value it already has emits nothing.
    connect(m_frozenTable->verticalScrollBar(), &QScrollBar::valueChanged, m_dataTable->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_dataTable, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { currentCellChanged(row, column); });
    // The main table moves the frozen one to its row; following back only a
    // row change keeps the main table's column and emits NeedSelectACC once.
    connect(m_frozenTable, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && row != m_dataTable->currentRow())
            m_dataTable->setCurrentCell(row, column);
    });
    connect(m_dataTable, &QTableWidget::cellDoubleClicked, this, &PositionPanelWidget::cellDoubleClicked);
    // A double click on the overlay first makes the row current in the main table, which updates
    // the selection, and is then handled like one there. Column 0 means the same column in both
    // tables.
    connect(m_frozenTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        m_dataTable->setCurrentCell(row, column);
        cellDoubleClicked(row, column);
    });
}

// The change goes into m_positions at once, but the rows follow 50 ms later, so a burst of updates
// costs one rebuild.
void PositionPanelWidget::updatePositions(const QList<LOCInvestorPositionModel> &list,
                                          TraderDataManagerTypes::PositionChangeType type)
{
    PositionTableBuilder::applyChange(m_positions, list, type);
    scheduleRefresh(50, true);
}

// Drops the account's positions from the panel's list only; the account books are not touched.
void PositionPanelWidget::removeAccountRows(const QString &tradeId)
{
    m_positions.erase(std::remove_if(m_positions.begin(), m_positions.end(),
                                     [&](const LOCInvestorPositionModel &p) { return p.accountId == tradeId; }),
                      m_positions.end());
    scheduleRefresh(50, true);
}

// Turns on the mark for rows that hold the current account. updateRowData paints it, and it lasts
// until the current cell changes. Clearing the selection leaves the current cell where it is.
void PositionPanelWidget::highlightCurrentAccount()
{
    m_highlightCurrent = true;
    m_dataTable->clearSelection();
    m_frozenTable->clearSelection();
    scheduleRefresh(50, true);
}

// Expects the row's items to exist: updateRowData writes the text of each column first and calls
// this last. A missing item is logged and skipped, not created.
void PositionPanelWidget::setRowBackgroundColor(int row, QColor color)
{
    if (QTableWidgetItem *item = m_frozenTable->item(row, 0))
        item->setBackground(color);
    else
        LOG(ERROR) << tr("无法设置frozen该cell的背景色:(%1, %2)").arg(row).arg(0);
    for (int c = 0; c < PositionColumnOrder::columnCount; ++c) {
        if (QTableWidgetItem *item = m_dataTable->item(row, c))
            item->setBackground(color);
        else
            LOG(ERROR) << tr("无法设置该cell的背景色:(%1, %2)").arg(row).arg(c);
    }
}

void PositionPanelWidget::scheduleRefresh(int delayMs, bool rebuild)
{
    // A rebuild asked for while a fill-only refresh is pending is kept, so a
    // position change is never lost behind a scroll.
    m_rebuildPending = m_rebuildPending || rebuild;
    // One timer serves all requests made while it runs, and the first delay stands: a position
    // change that arrives during a 150 ms resize delay waits for that timer instead of starting
    // its own 50 ms one.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The flag is read when the timer fires, not when it is set up, so a rebuild asked for in
    // between is included.
    QTimer::singleShot(delayMs, this, [this] { refreshRows(m_rebuildPending); });
}

// With rebuild set, makes new rows from m_positions with current quotes; without it, sorts and
// fills the rows it has. A hidden panel does no work and leaves m_rebuildPending as it is, since
// showEvent asks for a rebuild anyway.
void PositionPanelWidget::refreshRows(bool rebuild)
{
    if (!isVisible()) {
        m_refreshPending = false;
        return;
    }
    if (rebuild) {
        m_rebuildPending = false;
        TraderDataManager *traderData = m_services.traderData;
        QList<PositionTableData> rows = PositionTableBuilder::buildRows(
            PositionQuoteValuation::valued(m_positions, m_services.quote, m_services.reference),
            m_displayMode == PositionDisplayMerged,
            [traderData](const QString &tradeId) -> const TraderDataManagerTypes::TraderData * {
                return traderData->getAccount(tradeId);
            },
            m_services.reference, QDate::currentDate());
        // This compares the new rows with the ones still in m_rows, so it has to come before the
        // assignment below. Without a sort column the build order is used as it is.
        if (m_sortColumn != -1)
            PositionColumnOrder::keepShownOrder(rows, m_rows);
        m_rows = std::move(rows);
        // A shrinking table moves its current cell by itself; that is no
        // choice of the user's.
        const QSignalBlocker dataBlocker(m_dataTable);
        const QSignalBlocker frozenBlocker(m_frozenTable);
        m_dataTable->setRowCount(m_rows.size());
        m_frozenTable->setRowCount(m_rows.size());
    }
    // The sort also runs when nothing was rebuilt, because a header click comes here with a new
    // column or direction.
    if (m_sortColumn != -1)
        PositionColumnOrder::sort(m_rows, m_sortColumn, m_sortOrder);
    // Comes after the sort, since the selected position may now have another row number.
    followSelection();
    // Both values are copied because the refit may change the layout, and with it the rows in
    // view. If they differ afterwards, a second fill follows for the rows that came into sight.
    const int visible = m_visibleRowCount;
    const int first = m_firstVisibleRow;
    // Fills the window alone, not the whole table: with 100 rows, a first row of 40 and 20 in
    // view, rows 40 to 59 are written.
    for (int r = first; r < first + visible && r < m_rows.size(); ++r)
        updateRowData(r);
    m_columnFit->refit();
    if (visible != m_visibleRowCount || first != m_firstVisibleRow)
        QTimer::singleShot(50, this, [this] { refreshRows(false); });
    m_refreshPending = false;
}

void PositionPanelWidget::updateRowData(int row)
{
    const PositionTableData &data = m_rows.at(row);
    const LOCInvestorPositionModel &p = data.position;
    const int decimals = data.priceDecimals;
    // Items belong to table rows, not to positions, and keep their colour when a sort puts another
    // position there. A column that is coloured at all must therefore pass a colour at every fill,
    // black included.
    const auto set = [&](int column, const QString &text, std::optional<QColor> colour = std::nullopt) {
        QTableWidgetItem *item = cell(m_dataTable, row, column);
        item->setText(text);
        if (colour)
            item->setForeground(*colour);
    };
    // The "--" depends on the product id, while the sort uses the product name.
    const QString product = data.product.productID.isEmpty() ? QStringLiteral("--") : data.product.name;
    set(0, product);
    cell(m_frozenTable, row, 0)->setText(product);
    set(1, p.instrumentId);
    set(2, data.daysToExpiry < 0 ? QStringLiteral("--") : QString::number(data.daysToExpiry));
    const bool buy = p.direction == LOCTradeDirectionType_Buy;
    set(3, buy ? tr("买") : tr("卖"), buy ? TradePanelTable::red : TradePanelTable::green);
    set(4, QString::number(p.position));
    set(5, QString::number(p.position - data.pendingCloseVolume));
    set(6, QString::number(p.yesterdayVolume));
    set(7, QString::number(p.todayVolume));
    set(8, formatPriceText(p.openAveragePrice, decimals, false));
    // With a last price of zero a spread would be measured against no price, so the cell shows
    // "--" in black.
    if (float(p.lastPrice) == 0.0f)
        set(9, "--", kBlack);
    else
        set(9, PriceText::fixed(data.profitSpread, decimals), signColour(data.profitSpread));
    set(10, MoneyText::amount(p.positionProfitByTrade), moneyColour(p.positionProfitByTrade));
    set(11, MoneyText::percent(PositionColumnOrder::profitRatio(data)), moneyColour(p.positionProfitByTrade));
    set(12, MoneyText::amount(p.margin));
    set(13, MoneyText::percent(PositionColumnOrder::marginRatio(data)));
    set(14, formatPriceText(data.holdingAveragePrice, decimals, false));
    set(15, MoneyText::amount(p.positionProfit), moneyColour(p.positionProfit));
    set(16, MoneyText::amount(data.tradeProfitBase), moneyColour(data.tradeProfitBase));
    set(17, MoneyText::amount(data.positionProfitBase), moneyColour(data.positionProfitBase));
    set(18, p.currencyId.isEmpty() ? QStringLiteral("--") : p.currencyId);
    set(19, hedgeFlagText(p.hedge));
    set(20, PositionColumnOrder::accountNames(data));

    // Transparent by default, and painted at every fill, so that an earlier highlight is wiped
    // once the flag is off or the row holds another position.
    QColor background(0, 0, 0, 0);
    if (m_highlightCurrent) {
        // One match is enough: a merged row is marked when the current account is among those it
        // combines.
        for (const PositionAccountItem &item : data.accounts) {
            const TraderDataManagerTypes::TraderData *account = m_services.traderData->getAccount(item.tradeId);
            if (account && account->account.current) {
                background = QColor(255, 153, 51);
                break;
            }
        }
    }
    setRowBackgroundColor(row, background);
}

// A resize that leaves the number of rows in view unchanged needs no refill, but the overlay is
// placed again regardless, because its height follows the viewport.
void PositionPanelWidget::resizeEvent(QResizeEvent *event)
{
    const int fit = TradePanelTable::rowsInView(m_dataTable, m_visibleRowCount);
    if (fit != m_visibleRowCount) {
        m_visibleRowCount = fit;
        scheduleRefresh(150, false);
    }
    QWidget::resizeEvent(event);
    placeFrozenTable();
}

// Refreshes that came due while the panel was hidden were dropped, so showing it asks for a full
// rebuild.
void PositionPanelWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleRefresh(150, true);
}

// Lays the overlay exactly on the first column, inside the table's frame. Its height is header
// plus viewport, for example 30 + 300 = 330, which leaves a horizontal scroll bar below uncovered.
// To be called again after anything that moves or resizes the main table.
void PositionPanelWidget::placeFrozenTable()
{
    const int frame = m_dataTable->frameWidth();
    const QPoint origin = m_dataTable->pos();
    m_frozenTable->setGeometry(origin.x() + frame + m_dataTable->verticalHeader()->width(), origin.y() + frame,
                               m_dataTable->columnWidth(0),
                               m_dataTable->horizontalHeader()->height() + m_dataTable->viewport()->height());
}

void PositionPanelWidget::setDisplayMode(PositionDisplayMode mode)
{
    // A click on the button that is already checked still emits clicked; it must not cause a
    // rebuild.
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    scheduleRefresh(50, true);
}

void PositionPanelWidget::sortIndicatorChanged(bool frozenHeader, int section, Qt::SortOrder order)
{
    // Section -1 stands for "no column" and has no comparator.
    if (section < 0 || section >= PositionColumnOrder::columnCount)
        return;
    QHeaderView *own = (frozenHeader ? m_frozenTable : m_dataTable)->horizontalHeader();
    QHeaderView *other = (frozenHeader ? m_dataTable : m_frozenTable)->horizontalHeader();
    // The two headers act as one, so the arrow is shown on the one clicked and hidden on the
    // other. Otherwise two columns could look sorted at the same time.
    own->setSortIndicatorShown(true);
    other->setSortIndicatorShown(false);
    m_sortColumn = frozenHeader ? 0 : section;
    m_sortOrder = order;
    // Runs at once instead of through the timer, so the click shows its effect; the rows are kept
    // and just sorted anew.
    refreshRows(false);
}

void PositionPanelWidget::scrollValueChanged(int value)
{
    m_frozenTable->verticalScrollBar()->setValue(value);
    if (value != m_firstVisibleRow) {
        // The fill starts one row above the view. At value 12 it starts at row 11, so scrolling
        // back to 11 finds that row already filled and passes the test above without a refresh.
        m_firstVisibleRow = std::max(0, value - 1);
        scheduleRefresh(150, false);
    }
}

// Moves the current cell to wherever the selected position now is. m_selection is kept even when
// the position has no row, so the position is found again if it comes back.
void PositionPanelWidget::followSelection()
{
    if (!m_selection)
        return;
    const int row = m_selection->indexIn(m_rows);
    if (row == m_dataTable->currentRow())
        return;
    // Without the blockers the move would count as the user's choice: it would end the highlight
    // and emit NeedSelectACC.
    const QSignalBlocker dataBlocker(m_dataTable);
    const QSignalBlocker frozenBlocker(m_frozenTable);
    // A position that left the book leaves no row marked for a close.
    m_dataTable->setCurrentCell(row, row < 0 ? -1 : std::max(0, m_dataTable->currentColumn()));
    m_frozenTable->setCurrentCell(row, row < 0 ? -1 : 0);
}

// Runs for a choice of the user's, since the panel's own moves in refreshRows and followSelection
// block the signals. It stores the position's key, which the close buttons use later.
void PositionPanelWidget::currentCellChanged(int row, int column)
{
    Q_UNUSED(column);
    if (row < 0)
        return;
    if (row < m_rows.size())
        m_selection = PositionSelectionKey::of(m_rows.at(row));
    // The frozen table's handler passes a row back only if it differs from the main table's, so
    // this doesn't loop.
    m_frozenTable->setCurrentCell(row, 0);
    if (m_highlightCurrent) {
        m_highlightCurrent = false;
        scheduleRefresh(150, false);
    }
    // Emits the text of the accounts column, which for a merged row is several names joined by
    // commas. A row not filled yet has no item there, and nothing is emitted.
    if (QTableWidgetItem *item = m_dataTable->item(row, 20))
        emit NeedSelectACC(item->text());
}

void PositionPanelWidget::cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column);
    m_frozenTable->setCurrentCell(row, 0);
    if (row < 0 || row >= m_rows.size())
        return;
    // The lots the order entry is handed are the book's, not the row's.
    const PositionTableData &shown = m_rows.at(row);
    const std::optional<PositionTableData> held =
        PositionBookRows::ofSelection(m_services, PositionSelectionKey::of(shown));
    // Lots already in pending closes are taken off: 10 held with 3 pending hands over 7. A
    // position no longer in the books gives 0, while its instrument is still passed on.
    const int closable = held ? held->position.position - held->pendingCloseVolume : 0;
    emit NeedSelectedInstrament(shown.position.instrumentId, closable);
}

// Closes a percentage of the selected position after a question. The lots in the question and the
// cap on the later orders are worked out from the same reading of the books.
void PositionPanelWidget::closePositionPercent(int percent)
{
    // The stored key outlives its row, so the key alone is not enough: there must be a current row
    // and the position must still be among the rows shown.
    if (m_dataTable->currentRow() < 0 || !m_selection || m_selection->indexIn(m_rows) < 0) {
        m_services.message(this, QMessageBox::Critical, tr("无法平仓"), tr("当前未选中持仓"));
        return;
    }
    // The question box runs its own event loop, so another click can get here while one is open; a
    // clear run holds the same flag until it has finished.
    if (m_actionRunning) {
        m_services.addLog(2, tr("上一次平仓操作还未结束，本次平仓未执行"));
        return;
    }
    const PositionSelectionKey key = *m_selection;
    const std::optional<PositionTableData> held = PositionBookRows::ofSelection(m_services, key);
    if (!held) {
        m_services.message(this, QMessageBox::Critical, tr("无法平仓"), tr("所选持仓已不在账户持仓中"));
        return;
    }
    const InstrumentQuoteModel quote = m_services.quote(key.instrumentId);
    if (quote.instrumentID.isEmpty())
        return;
    QStringList lines;
    for (const PositionAccountItem &item : held->accounts) {
        lines.append(tr("账户%1平仓%2手")
                         .arg(item.accountName)
                         .arg(PositionClosePlanner::closeVolume(item.position, percent)));
    }
    const QString text = tr("针对合约%1,\n").arg(key.instrumentId) + lines.join("\n");
    // Taken before the question opens, so the cap matches the lots listed in its text.
    const PositionClosePlanner::Confirmed confirmedLots = PositionClosePlanner::confirmed(*held, percent);
    m_actionRunning = true;
    // The panel may be destroyed while the question is open. The guarded pointer shows this, and
    // no member may be used after the question before it has been checked.
    QPointer<PositionPanelWidget> self(this);
    const TradePanelServices services = m_services;
    const bool confirmed = services.ask(this, tr("确认平仓"), text);
    if (self)
        m_actionRunning = false;
    if (!confirmed || !self)
        return;
    // The books moved on while the question was open: the close takes the
    // lots held now, never more than were confirmed.
    closeFromBooks(services, key, percent, confirmedLots);
}

// Closes without a question, so there is no confirmed amount to cap the lots. The row supplies
// just its key; the lots are read from the books.
void PositionPanelWidget::sendCloseOrders(const PositionTableData &row, int percent)
{
    closeFromBooks(m_services, PositionSelectionKey::of(row), percent, std::nullopt);
}

// The common last stage of both ways to close a percentage. It reads the position, the quote and
// the account states anew, so the plan rests on the present and not on what the table showed. A
// position that has gone is logged and nothing is sent.
void PositionPanelWidget::closeFromBooks(const TradePanelServices &services, const PositionSelectionKey &key,
                                         int percent, const std::optional<PositionClosePlanner::Confirmed> &confirmed)
{
    const std::optional<PositionTableData> held = PositionBookRows::ofSelection(services, key);
    if (!held) {
        services.addLog(3, tr("合约%1的所选持仓已不在账户持仓中，未平仓").arg(key.instrumentId));
        return;
    }
    const InstrumentQuoteModel quote = services.quote(key.instrumentId);
    const PositionClosePlanner::AccountLookup accounts = accountLookup(services, key.instrumentId);
    executeCloseSteps(services, confirmed ? PositionClosePlanner::plan(*held, percent, quote, accounts, *confirmed)
                                          : PositionClosePlanner::plan(*held, percent, quote, accounts));
}

// Plans the closing of one row for the clear run, without a percentage or a confirmed cap. It
// takes the services as an argument and uses no panel state.
QList<PositionCloseStep> PositionPanelWidget::clearSteps(const TradePanelServices &services,
                                                         const PositionTableData &row)
{
    return PositionClosePlanner::clearPlan(row, services.quote(row.position.instrumentId),
                                           accountLookup(services, row.position.instrumentId));
}

// Returns a function that looks up an account each time it is called, so the planner sees the
// state at that moment. It holds a plain pointer to the trader data, which must outlive it. An
// unknown account gives nullopt.
PositionClosePlanner::AccountLookup PositionPanelWidget::accountLookup(const TradePanelServices &services,
                                                                       const QString &instrumentId)
{
    TraderDataManager *traderData = services.traderData;
    return [traderData, instrumentId](const QString &tradeId) -> std::optional<PositionClosePlanner::AccountState> {
        const TraderDataManagerTypes::TraderData *account = traderData->getAccount(tradeId);
        if (!account)
            return std::nullopt;
        PositionClosePlanner::AccountState state;
        state.status = account->status;
        state.settlementUnconfirmed = account->settlementUnconfirmed;
        const auto detail = traderData->getAccountPositionInfo(tradeId.toLongLong(), instrumentId);
        // Without position details for this instrument, closable keeps its default value instead
        // of taking over an invalid result.
        if (detail.second)
            state.closable = detail.first;
        return state;
    };
}

void PositionPanelWidget::executeCloseSteps(const TradePanelServices &services,
                                            const QList<PositionCloseStep> &steps)
{
    for (const PositionCloseStep &step : steps)
        executeCloseStep(services, step, {});
}

// Carries out one step. A refusal is logged and gives an empty string, so the caller can tell that
// no order went out; otherwise the result is what the engine returns for the order. The failed
// callback runs only for a nonzero result from the server.
QString PositionPanelWidget::executeCloseStep(const TradePanelServices &services, const PositionCloseStep &step,
                                              const std::function<void(int result)> &failed)
{
    if (step.kind == PositionCloseStep::Refusal) {
        services.addLog(3, step.text);
        LOG(ERROR) << step.text;
        return QString();
    }
    services.addLog(1, step.text);
    LOG(INFO) << step.text;
    const int customNo = CustomNoUtil::getCurrentCustomNo(static_cast<signed char>(step.sequence), step.closeToday);
    // The reply may arrive after this call has returned, so the callback gets its own copies and
    // refers neither to the step nor to the panel.
    const auto addLog = services.addLog;
    const QString accountName = step.accountName;
    return services.engine->reqOrderInsert(
        step.tradeId, step.instrumentId, step.direction, step.offset, step.price, step.volume, customNo,
        LOCTradeOrderPriceType_LimitPrice, step.hedge, [addLog, accountName, failed](LOCTradeCommandBase *command) {
            if (command && command->result != 0) {
                addLog(3, tr("账号[%1]下平仓单时返回了服务器端错误，错误号为[%2]").arg(accountName).arg(command->result));
                if (failed)
                    failed(command->result);
            }
        });
}

// Clears the positions after a question: it stops the running grids first, then hands over to a
// PositionClearRun. The running flag is set before the question and stays set until the run
// reports that it has finished.
void PositionPanelWidget::clearStorageSlot()
{
    if (m_actionRunning) {
        m_services.addLog(2, tr("一键清仓正在执行，本次操作未执行"));
        return;
    }
    m_actionRunning = true;
    QPointer<PositionPanelWidget> self(this);
    // The services are copied: the panel may be destroyed while the question
    // is open.
    const TradePanelServices services = m_services;
    // Releases the flag if the panel still exists; used when the question is declined.
    const auto finish = [&self] {
        if (self)
            self->m_actionRunning = false;
    };
    QString question = tr("是否确定清仓？");
    const QList<GridCondModel> grids = gridsToStop(services);
    if (!grids.isEmpty())
        question += tr("\n以下运行中的网格单将被停止，以免对清仓的成交再开仓：");
    for (const GridCondModel &grid : grids)
        question += tr("\n账户%1 合约%2").arg(grid.accountName, grid.instrumentid);
    if (!services.ask(this, tr("一键清仓"), question) || !self) {
        finish();
        return;
    }
    services.addLog(1, tr("用户执行了一键清仓"));
    // The list is read again because grids may have started or stopped while the question was
    // open. They are stopped before the run starts, so that its fills don't set them off.
    for (const GridCondModel &grid : gridsToStop(services)) {
        if (services.stopGrid(grid.id))
            services.addLog(2, tr("一键清仓停止了账户%1合约%2的网格单").arg(grid.accountName, grid.instrumentid));
    }
    // The closes wait for the broker's answers to the cancels and their
    // fills, on the books as they are then.
    auto *run = new PositionClearRun(
        services, [services](const PositionTableData &row) { return clearSteps(services, row); },
        [services](const PositionCloseStep &step, const std::function<void(int)> &failed) {
            return executeCloseStep(services, step, failed);
        },
        this);
    // Connected before start, so that a run which finishes immediately still releases the flag.
    // deleteLater is needed because the run is still emitting its signal at this point.
    connect(run, &PositionClearRun::finished, this, [this, run] {
        m_actionRunning = false;
        run->deleteLater();
    });
    run->start();
}

// Finds the position for the context menu's dialogs from the table's selected cells, not from
// m_selection. It gives nullopt without a selection, for a row outside m_rows and for a row
// without accounts.
std::optional<LOCInvestorPositionModel> PositionPanelWidget::selectedPosition() const
{
    const QList<QTableWidgetItem *> selected = m_dataTable->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const int row = selected.first()->row();
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).accounts.isEmpty())
        return std::nullopt;
    // A merged row opens the dialogs for its first account's position, as
    // the account's book holds it.
    const PositionTableData &data = m_rows.at(row);
    return PositionBookRows::position(m_services, data, data.accounts.first());
}

void PositionPanelWidget::showContextMenu()
{
    // The menu opens with or without a selected row; its actions check for a position themselves.
    m_contextMenu->exec(QCursor::pos());
}

void PositionPanelWidget::showRollOverDialog()
{
    const std::optional<LOCInvestorPositionModel> position = selectedPosition();
    if (!position)
        return;
    // The dialog is a function supplied with the services and may be absent; that is logged, and
    // the user sees nothing.
    if (!m_services.rollOverDialog) {
        LOG(ERROR) << "移仓换月对话框未安装";
        return;
    }
    m_services.rollOverDialog(this, *position);
}

// Works like showRollOverDialog: the position is read when the action is chosen, and without one
// no dialog opens.
void PositionPanelWidget::showManualStopLossDialog()
{
    const std::optional<LOCInvestorPositionModel> position = selectedPosition();
    if (!position)
        return;
    if (!m_services.manualStopLossDialog) {
        LOG(ERROR) << "手动止盈止损对话框未安装";
        return;
    }
    m_services.manualStopLossDialog(this, *position);
}
