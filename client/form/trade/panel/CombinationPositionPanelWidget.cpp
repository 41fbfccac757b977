/*
 * Shows the matcher's rows for the ticked accounts in a table and keeps that table current.
 * Refresh, show, resize, scroll and click all go through requestRebuild(), which starts one
 * delayed rebuild() however many of them arrive meanwhile. rebuild() recomputes m_rows from the
 * trader data, then has updateRowData() write the cells of the rows in view. m_firstVisibleRow and
 * m_visibleRowCount describe that view and are kept up by the scroll and resize handlers. Clicks
 * go out as signals carrying the account name or the combination id.
 */
#include "form/trade/panel/CombinationPositionPanelWidget.h"

#include "form/trade/panel/CombinationPositionMatcher.h"
#include "form/trade/panel/TradePanelTable.h"
#include "manager/trade/TraderDataManager.h"
#include "model/PriceText.h"
#include "util/MoneyText.h"
#include "util/UiScale.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <easylogging++.h>

namespace {

constexpr int kColumnCount = 8;

} // namespace

CombinationPositionPanelWidget::CombinationPositionPanelWidget(QWidget *parent, TradePanelServices services)
    : QWidget(parent)
    , m_services(TradePanelServices::withDefaults(std::move(services)))
{
    m_dataTable = TradePanelTable::buildForm(this, "CombinationPositionPanelWidgetClass", "CombinationPositionPanelWidget");

    // Read once, here: rebuilds reuse this list, so a later change in the service's combinations
    // does not reach this widget.
    m_combinations = m_services.combinations();

    m_dataTable->setColumnCount(kColumnCount);
    m_dataTable->setHorizontalHeaderLabels(
        {tr("合约"), tr("方向"), tr("数量"), tr("入市价"), tr("实时盈亏"), tr("保证金"), tr("投保"), tr("账号")});
    const int widths[kColumnCount] = {130, 50, 50, 65, 100, 100, 50, 100};
    for (int c = 0; c < kColumnCount; ++c)
        m_dataTable->setColumnWidth(c, int(widths[c] * uiScaleFactor));

    connect(m_dataTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CombinationPositionPanelWidget::scrollValueChanged);
    connect(m_dataTable, &QTableWidget::cellDoubleClicked, this, &CombinationPositionPanelWidget::cellDoubleClicked);
    connect(m_dataTable, &QTableWidget::cellClicked, this, &CombinationPositionPanelWidget::cellClicked);
}

CombinationPositionPanelWidget::~CombinationPositionPanelWidget() = default;

// Turns on the highlight of the current account's rows, which lasts until the next click on a
// cell.
void CombinationPositionPanelWidget::refreshTable()
{
    m_highlightCurrent = true;
    m_dataTable->clearSelection();
    requestRebuild();
}

// Expects the row's cells to exist already; a missing one is logged and skipped, not created.
void CombinationPositionPanelWidget::setRowBackgroundColor(int row, QColor color)
{
    for (int c = 0; c < kColumnCount; ++c) {
        if (QTableWidgetItem *item = m_dataTable->item(row, c))
            item->setBackground(color);
        else
            LOG(ERROR) << tr("无法设置该cell的背景色:(%1, %2)").arg(row).arg(c);
    }
}

void CombinationPositionPanelWidget::requestRebuild()
{
    // A rebuild already on its way reads the data when it runs, so it covers this request too.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(150, this, &CombinationPositionPanelWidget::rebuild);
}

void CombinationPositionPanelWidget::rebuild()
{
    // A hidden panel skips the work and keeps its old rows. The flag must be cleared all the same,
    // or the request from showEvent() would be ignored and the panel would stay stale.
    if (!isVisible()) {
        m_refreshPending = false;
        return;
    }
    m_rows.clear();
    for (const TraderDataManagerTypes::TraderData &account : m_services.traderData->getAllTraderData()) {
        if (!account.account.selected)
            continue;
        m_rows.append(CombinationPositionMatcher::match(account.account.id, account.account.accountName,
                                                        account.positions, m_combinations));
    }
    // The view is noted before the row count changes, because setRowCount() can move the scroll
    // bar and so change m_firstVisibleRow in the middle of this function.
    const int visible = m_visibleRowCount;
    const int first = m_firstVisibleRow;
    m_dataTable->setRowCount(m_rows.size());
    // Rows outside this range keep old cells or have none until scrolling brings them into view
    // and a rebuild fills them.
    for (int r = first; r < first + visible && r < m_rows.size(); ++r)
        updateRowData(r);
    // A scroll during this function finds m_refreshPending still set, so its own request is
    // dropped; this check makes up for it. For example, when 30 rows scrolled to 20 shrink to 5,
    // the loop above fills nothing and a new pass from the corrected first row is needed.
    if (visible != m_visibleRowCount || first != m_firstVisibleRow)
        QTimer::singleShot(150, this, &CombinationPositionPanelWidget::requestRebuild);
    m_refreshPending = false;
}

void CombinationPositionPanelWidget::updateRowData(int row)
{
    const CombinationPositionRow &data = m_rows.at(row);
    // Fully transparent unless the row is highlighted, so that repainting also wipes an earlier
    // highlight.
    QColor background(0, 0, 0, 0);
    if (m_highlightCurrent) {
        const TraderDataManagerTypes::TraderData *account = m_services.traderData->getAccount(data.accountId);
        if (account && account->account.current)
            background = QColor(255, 153, 51);
    }
    const bool buy = data.direction == LOCTradeDirectionType_Buy;
    // Money to the cent, so that a flat pair reads 0, not -4.5e-10.
    const double profit = MoneyText::toCent(data.profit);
    // The entry price is a spread of the legs' averages.
    const std::optional<PositionTableBuilder::Reference> reference = m_services.reference(data.combinationId);
    // When no reference is found for the combination, the decimals are worked out from the unknown
    // marker.
    const int decimals = PriceText::averageDecimals(
        reference ? PriceText::decimals(reference->instrument, reference->product) : PriceText::kUnknownDecimals);
    // The order must match the header labels set in the constructor. Columns 1 and 4 are coloured
    // by number below, and cellClicked() reads the account name from column 7.
    const QString texts[kColumnCount] = {data.combinationId,
                                         buy ? tr("买") : tr("卖"),
                                         QString::number(data.volume),
                                         PriceText::fixed(data.entryPrice, decimals),
                                         MoneyText::amount(profit),
                                         MoneyText::amount(data.margin),
                                         QString(),
                                         data.accountName};
    for (int c = 0; c < kColumnCount; ++c) {
        TradePanelTable::cell(m_dataTable, row, c)->setText(texts[c]);
    }
    m_dataTable->item(row, 1)->setForeground(buy ? TradePanelTable::red : TradePanelTable::green);
    // Tests the profit rounded to the cent, so the colour agrees with the text: an amount shown as
    // zero is black.
    m_dataTable->item(row, 4)->setForeground(profit > 0   ? TradePanelTable::red
                                             : profit < 0 ? TradePanelTable::green
                                                          : QColor(0, 0, 0));
    // Comes last because it needs the cells filled in above.
    setRowBackgroundColor(row, background);
}

void CombinationPositionPanelWidget::resizeEvent(QResizeEvent *event)
{
    // The row height can be measured only once there is a row; until then the count keeps its
    // earlier value. A table 300 pixels high with rows of 24 gives 12.
    if (m_dataTable->rowCount() > 0 && m_dataTable->rowHeight(0) > 0) {
        const int fit = m_dataTable->height() / m_dataTable->rowHeight(0);
        if (fit != m_visibleRowCount) {
            m_visibleRowCount = fit;
            requestRebuild();
        }
    }
    QWidget::resizeEvent(event);
}

// Makes up for rebuilds that were skipped while the panel was hidden.
void CombinationPositionPanelWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestRebuild();
}

// The scroll bar's value is used as a row index, which holds as long as the table scrolls by whole
// rows.
void CombinationPositionPanelWidget::scrollValueChanged(int value)
{
    if (value != m_firstVisibleRow) {
        m_firstVisibleRow = value;
        requestRebuild();
    }
}

void CombinationPositionPanelWidget::cellClicked(int row, int column)
{
    Q_UNUSED(column);
    if (m_highlightCurrent) {
        m_highlightCurrent = false;
        requestRebuild();
    }
    // A row that has not been filled yet has no item here, and then no account is announced.
    if (QTableWidgetItem *item = m_dataTable->item(row, 7))
        emit NeedSelectACC(item->text());
}

void CombinationPositionPanelWidget::cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column);
    if (row >= 0 && row < m_rows.size())
        emit NeedSelectedInstrament(m_rows.at(row).combinationId);
}
