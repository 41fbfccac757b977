#include "form/trade/panel/AccountDetailPanelWidget.h"

#include "coreWidgets/TableColumnFit.h"
#include "db/StoredListRead.h"
#include "form/trade/CheckBoxTableHeaderView.h"
#include "form/trade/panel/AccountPanelActions.h"
#include "form/trade/panel/AccountPanelMenu.h"
#include "form/trade/panel/AccountRowFormatter.h"
#include "form/trade/panel/AccountTicks.h"
#include "form/trade/panel/TradePanelTable.h"
#include "manager/trade/TraderDataManager.h"
#include "util/UiScale.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int kColumnCount = AccountRowFormatter::columnCount;

} // namespace

AccountDetailPanelWidget::AccountDetailPanelWidget(QWidget *parent, TradePanelServices services)
    : QWidget(parent)
    , m_services(TradePanelServices::withDefaults(std::move(services)))
{
    m_dataTable = TradePanelTable::buildForm(this, "AccountDetailPanelWidgetClass", "AccountDetailPanelWidget");
    installCheckBoxHeader();

    m_dataTable->setColumnCount(kColumnCount);
    m_dataTable->setHorizontalHeaderLabels(AccountRowFormatter::headerLabels());
    m_headerChecked.insert(0, false);
    m_headerChecked.insert(3, true);
    const QVector<int> widths = AccountRowFormatter::baseWidths();
    for (int c = 0; c < kColumnCount; ++c)
        m_dataTable->setColumnWidth(c, int(widths.at(c) * uiScaleFactor));
    m_dataTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_columnFit = new TableColumnFit(m_dataTable, AccountRowFormatter::dropRanks());

    m_ticks = new AccountTicks(
        m_dataTable, [this]() -> const QList<TraderData *> & { return m_accounts; }, m_services, this);
    connect(m_ticks, &AccountTicks::selectAllShown, this, [this](bool checked) { setHeaderCheck(0, checked); });
    AccountPanelActions::Rows rows;
    rows.selected = [this] { return selectedAccount(); };
    rows.all = [this] { return m_accounts; };
    rows.added = [this](TraderData *account) { addRow(account); };
    rows.removed = [this](TraderData *account, const std::function<bool()> &release) {
        return removeRow(account, release);
    };
    rows.changed = [this] { rowsChanged(); };
    m_actions = new AccountPanelActions(this, m_services, std::move(rows));
    m_menu = new AccountPanelMenu(this, m_actions);
    connectTable();
}

AccountDetailPanelWidget::~AccountDetailPanelWidget() = default;

void AccountDetailPanelWidget::installCheckBoxHeader()
{
    auto *header = new CheckBoxTableHeaderView({CheckBoxHeaderItem{0, QString(), false},
                                                CheckBoxHeaderItem{3, tr("倍率"), true}},
                                               m_dataTable);
    m_dataTable->setHorizontalHeader(header);
    connect(header, &CheckBoxTableHeaderView::checkStatusChanged, this,
            &AccountDetailPanelWidget::headerCheckStatusChanged);
    // Only the select-all box is set from here; the ratio box follows clicks.
    connect(this, &AccountDetailPanelWidget::headerCheckRequested, header, [header](int column, bool checked) {
        if (column == 0)
            header->setCheckStatus(checked);
    });
}

void AccountDetailPanelWidget::connectTable()
{
    connect(m_dataTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &AccountDetailPanelWidget::scrollValueChanged);
    connect(m_dataTable, &QTableWidget::cellClicked, this, &AccountDetailPanelWidget::cellClicked);
    m_dataTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_dataTable, &QWidget::customContextMenuRequested, this, &AccountDetailPanelWidget::showContextMenu);
}

void AccountDetailPanelWidget::setAccountList(QList<TraderData *> accounts, int loginMode)
{
    m_loginMode = loginMode;
    m_columnFit->setLeftOut(0, loginMode != 2);
    m_columnFit->setLeftOut(3, loginMode != 2);
    m_accounts = accounts;
    const bool all = std::all_of(m_accounts.begin(), m_accounts.end(),
                                 [](const TraderData *a) { return a->account.selected; });
    if (all)
        setHeaderCheck(0, true);
    m_dataTable->setRowCount(10);
    requestRefresh(150);
    m_actions->startTimer();
    emit accountsChanged();
}

void AccountDetailPanelWidget::showStoredAccountsNotLoaded(const QString &why)
{
    m_notLoaded = why;
    m_menu->setNotLoaded(why.isEmpty() ? QString() : QStringLiteral("%1：%2").arg(StoredListRead::notLoadedMark(), why));
    requestRefresh(0);
}

int AccountDetailPanelWidget::shownRows() const
{
    // The stored accounts are listed in the multi-account mode only.
    const bool notLoaded = !m_notLoaded.isEmpty() && m_loginMode != 1;
    return m_accounts.size() + (notLoaded ? 1 : 0);
}

void AccountDetailPanelWidget::writeNotLoadedRow()
{
    m_dataTable->clearSpans();
    const int row = m_accounts.size();
    if (shownRows() == row)
        return;
    m_dataTable->removeCellWidget(row, AccountRowFormatter::Column_Report);
    for (int c = 0; c < kColumnCount; ++c) {
        auto *item = new QTableWidgetItem(c == 1 ? StoredListRead::notLoadedMark() : c == 2 ? m_notLoaded : QString());
        item->setTextAlignment(c == 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        // No account: it cannot be ticked or chosen.
        item->setFlags(Qt::ItemIsEnabled);
        item->setToolTip(m_notLoaded);
        if (c == 1)
            item->setForeground(TradePanelTable::red);
        m_dataTable->setItem(row, c, item);
    }
    m_dataTable->setSpan(row, 2, 1, kColumnCount - 2);
}

void AccountDetailPanelWidget::refreshAccountRow(TraderData *account)
{
    const int row = m_accounts.indexOf(account);
    if (row < 0)
        return;
    if (row >= m_dataTable->rowCount())
        m_dataTable->setRowCount(shownRows());
    updateRowData(row);
    m_columnFit->refit();
}

void AccountDetailPanelWidget::selectAccount(QString accountName)
{
    QString key;
    for (int row = 0; row < m_accounts.size(); ++row) {
        TraderData *account = m_accounts.at(row);
        if (account->account.accountName == accountName) {
            if (row < m_dataTable->rowCount())
                m_dataTable->selectRow(row);
            account->account.current = true;
            m_currentRow = row;
            key = account->tradeId;
        } else {
            account->account.current = false;
        }
    }
    if (!key.isEmpty())
        m_services.traderData->setCurrentAccount(key, true);
}

void AccountDetailPanelWidget::requestRefresh(int delayMs)
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(delayMs, this, &AccountDetailPanelWidget::refreshVisibleRows);
}

void AccountDetailPanelWidget::resizeEvent(QResizeEvent *event)
{
    // Without a row there is no height to count by; the count stays, or a
    // panel laid out before its first accounts would never fill a row.
    const int fit = TradePanelTable::rowsInView(m_dataTable, m_visibleRowCount);
    if (fit != m_visibleRowCount) {
        m_visibleRowCount = fit;
        requestRefresh(150);
    }
    QWidget::resizeEvent(event);
}

void AccountDetailPanelWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestRefresh(150);
}

void AccountDetailPanelWidget::scrollValueChanged(int value)
{
    if (value != m_firstVisibleRow) {
        m_firstVisibleRow = value;
        requestRefresh(150);
    }
}

void AccountDetailPanelWidget::refreshVisibleRows()
{
    if (!isVisible()) {
        m_refreshPending = false;
        return;
    }
    const int count = m_accounts.size();
    if (m_dataTable->rowCount() != shownRows())
        m_dataTable->setRowCount(shownRows());
    const int visible = m_visibleRowCount;
    const int first = m_firstVisibleRow;
    writeNotLoadedRow();
    for (int r = first; r < first + visible && r < m_accounts.size(); ++r)
        updateRowData(r);
    m_columnFit->refit();
    if (visible != m_visibleRowCount || first != m_firstVisibleRow || count != m_accounts.size())
        QTimer::singleShot(150, this, [this] { requestRefresh(0); });
    m_refreshPending = false;
}

void AccountDetailPanelWidget::updateRowData(int row)
{
    if (row < 0 || row >= m_accounts.size())
        return;
    const TraderData *data = m_accounts.at(row);
    m_ticks->showBox(row);
    if (!m_dataTable->cellWidget(row, AccountRowFormatter::Column_Report)) {
        auto *button = new QPushButton(tr("查看"), m_dataTable);
        connect(button, &QPushButton::clicked, this, &AccountDetailPanelWidget::showAnalysisReport);
        m_dataTable->setCellWidget(row, AccountRowFormatter::Column_Report, button);
    }
    const QString state = m_services.traderData->statusText(data->tradeId);
    const bool ratioApplied = m_services.traderData->ratioOrderEnabled;
    for (int c = 1; c < kColumnCount; ++c) {
        if (c == AccountRowFormatter::Column_Report)
            continue;
        QTableWidgetItem *item = TradePanelTable::cell(m_dataTable, row, c);
        const AccountRowFormatter::Cell cell = AccountRowFormatter::cell(*data, c, state, ratioApplied);
        item->setText(cell.text);
        if (item->toolTip() != cell.toolTip)
            item->setToolTip(cell.toolTip);
        if (cell.foreground.isValid())
            item->setForeground(cell.foreground);
        else if (item->data(Qt::ForegroundRole).isValid())
            item->setData(Qt::ForegroundRole, QVariant());
        if (c == AccountRowFormatter::Column_Ratio) {
            QFont font = item->font();
            font.setStrikeOut(cell.struckOut);
            item->setFont(font);
        }
    }
}

void AccountDetailPanelWidget::setHeaderCheck(int column, bool checked)
{
    m_headerChecked.insert(column, checked);
    emit headerCheckRequested(column, checked);
}

void AccountDetailPanelWidget::cellClicked(int row, int column)
{
    Q_UNUSED(column);
    if (row == m_currentRow || row < 0 || row >= m_accounts.size())
        return;
    const QString key = m_accounts.at(row)->tradeId;
    for (TraderData *account : m_accounts)
        account->account.current = account->tradeId == key;
    m_currentRow = row;
    m_services.traderData->setCurrentAccount(key, false);
}

void AccountDetailPanelWidget::headerCheckStatusChanged(int column, bool state)
{
    m_headerChecked.insert(column, state);
    if (column == AccountRowFormatter::Column_Ratio) {
        m_services.traderData->ratioOrderEnabled = state;
        emit m_services.traderData->tradeRatioChanged();
        requestRefresh(50);
    } else if (column == AccountRowFormatter::Column_Tick) {
        m_ticks->selectAll(state);
    }
}

AccountDetailPanelWidget::TraderData *AccountDetailPanelWidget::selectedAccount() const
{
    const QList<QTableWidgetItem *> selected = m_dataTable->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = selected.first()->row();
    return row >= 0 && row < m_accounts.size() ? m_accounts.at(row) : nullptr;
}

QMenu *AccountDetailPanelWidget::menuForSelection()
{
    return m_menu->menuFor(selectedAccount(), m_loginMode);
}

void AccountDetailPanelWidget::showContextMenu(const QPoint &pos)
{
    // The row under the click decides, not the row selected before it: a
    // click below the rows offers a new account alone, so that no account's
    // action is one slip of the mouse away.
    const int row = m_dataTable->indexAt(pos).row();
    TraderData *account = nullptr;
    if (row >= 0 && row < m_accounts.size()) {
        m_dataTable->selectRow(row);
        account = m_accounts.at(row);
    }
    if (QMenu *menu = m_menu->menuFor(account, m_loginMode))
        menu->exec(m_dataTable->viewport()->mapToGlobal(pos));
}

void AccountDetailPanelWidget::showAnalysisReport()
{
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button)
        return;
    const int row = m_dataTable->indexAt(button->pos()).row();
    if (row >= 0 && row < m_accounts.size())
        m_actions->showReportOfRow(m_accounts.at(row));
}

void AccountDetailPanelWidget::addRow(TraderData *account)
{
    m_accounts.append(account);
    // The select-all box says whether every row is ticked, the new one too.
    m_ticks->followRows();
    requestRefresh(150);
    emit accountsChanged();
}

bool AccountDetailPanelWidget::removeRow(TraderData *account, const std::function<bool()> &release)
{
    const int index = m_accounts.indexOf(account);
    if (index < 0)
        return false;
    // The pointer leaves the list before the record is freed.
    m_accounts.removeAt(index);
    if (!release()) {
        m_accounts.insert(index, account);
        return false;
    }
    m_ticks->followRows();
    requestRefresh(150);
    emit accountsChanged();
    return true;
}

void AccountDetailPanelWidget::rowsChanged()
{
    requestRefresh(150);
}
