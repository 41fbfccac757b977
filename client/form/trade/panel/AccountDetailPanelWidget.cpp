/*
 * Shows the trading accounts as table rows and carries out the trader's actions on them. Row r
 * stands for m_accounts[r], and cells are rewritten from that record. requestRefresh merges
 * requests into one delayed refreshVisibleRows over the rows in view. m_refreshPending has two
 * uses: it marks a queued refresh, and it silences cellCheckChanged while code writes column 0.
 * Dialogs, storage, the trading engine and the clock are reached through m_services; answers that
 * come later find the panel through a QPointer and the record by its tradeId.
 */
#include "form/trade/panel/AccountDetailPanelWidget.h"

#include "coreWidgets/TableColumnFit.h"
#include "db/StoreRefusal.h"
#include "db/StoredListRead.h"
#include "form/trade/CheckBoxTableHeaderView.h"
#include "form/trade/panel/TradePanelTable.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandUnitBase.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CodeText.h"
#include "util/MoneyText.h"
#include "util/PooledTask.h"
#include "util/PostedCalls.h"
#include "util/UiScale.h"

#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <easylogging++.h>

namespace {

constexpr int kColumnCount = 19;

} // namespace

AccountDetailPanelWidget::AccountDetailPanelWidget(QWidget *parent, TradePanelServices services)
    : QWidget(parent)
    , m_services(TradePanelServices::withDefaults(std::move(services)))
    , m_calls(new PostedCalls(this))
{
    m_dataTable = TradePanelTable::buildForm(this, "AccountDetailPanelWidgetClass", "AccountDetailPanelWidget");
    // The column widths and the resize mode set below live in the header view, so the check-box
    // header must replace the default one first.
    installCheckBoxHeader();

    m_dataTable->setColumnCount(kColumnCount);
    m_dataTable->setHorizontalHeaderLabels({" ", tr("账号"), tr("名称"), " ", tr("状态"), tr("分析报告"), tr("静态权益"),
                                            tr("动态权益"), tr("期权市值"), tr("盯市浮盈"), tr("保证金"), tr("盯市平盈"),
                                            tr("手续费"), tr("可用资金"), tr("下单冻结"), tr("风险率"), tr("报单笔数"),
                                            tr("成交笔数"), tr("撤单笔数")});
    // The same start values as the two items given to the header in installCheckBoxHeader; the two
    // places must agree.
    m_headerChecked.insert(0, false);
    m_headerChecked.insert(3, true);
    const int widths[kColumnCount] = {50, 130, 130, 60, 90, 90, 120, 120, 100, 100, 90, 90, 80, 120, 90, 70, 110, 110, 110};
    for (int c = 0; c < kColumnCount; ++c)
        m_dataTable->setColumnWidth(c, int(widths[c] * uiScaleFactor));
    m_dataTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    // Where the pane is too narrow for every column, the highest rank gives
    // way first; the account, its state, the ratio, the dynamic equity and
    // the available funds always stay.
    m_columnFit = new TableColumnFit(m_dataTable, {0, 0, 8, 0, 0, 16, 10, 0, 15, 2, 3, 5, 9, 0, 11, 4, 12, 13, 7});

    m_contextMenu = new QMenu(this);
    // Says why the stored accounts are not listed, where the trader looks
    // for them; no action.
    m_actionNotLoaded = new QAction(this);
    m_actionNotLoaded->setEnabled(false);
    m_actionNotLoaded->setVisible(false);
    m_contextMenu->addAction(m_actionNotLoaded);
    m_actionConfirm = m_contextMenu->addAction(tr("确认核算单"), this, &AccountDetailPanelWidget::confirmSettlement);
    m_contextMenu->addAction(tr("启动所有账户"), this, &AccountDetailPanelWidget::startAllAccounts);
    m_contextMenu->addAction(tr("批量确认核算"), this, &AccountDetailPanelWidget::batchConfirmSettlement);
    m_actionHistory = m_contextMenu->addAction(tr("查询历史结算"), this, &AccountDetailPanelWidget::querySettlementHistory);
    m_contextMenu->addSeparator();
    m_actionStart = m_contextMenu->addAction(tr("启动账户"), this, &AccountDetailPanelWidget::startAccount);
    m_actionStop = m_contextMenu->addAction(tr("停止账户"), this, &AccountDetailPanelWidget::stopAccount);
    m_contextMenu->addSeparator();
    m_actionReport = m_contextMenu->addAction(tr("账户分析报告"), this, &AccountDetailPanelWidget::showAccountReport);
    m_actionAdd = m_contextMenu->addAction(tr("新增账户"), this, &AccountDetailPanelWidget::addAccount);
    m_contextMenu->addAction(tr("修改倍率"), this, &AccountDetailPanelWidget::editRatio);
    m_contextMenu->addAction(tr("修改账户"), this, &AccountDetailPanelWidget::modifyAccount);
    m_contextMenu->addAction(tr("删除账户"), this, &AccountDetailPanelWidget::deleteAccount);

    connect(m_dataTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &AccountDetailPanelWidget::scrollValueChanged);
    connect(m_dataTable, &QTableWidget::cellChanged, this, &AccountDetailPanelWidget::cellCheckChanged);
    // updateRowData takes ItemIsUserCheckable away from the boxes in column 0, so the view does
    // not flip them itself; this handler does, for a click anywhere in the cell. With the flag
    // left on, a click on the box would flip it twice. The flip reaches cellCheckChanged, which
    // saves it.
    connect(m_dataTable, &QTableWidget::itemClicked, this, [this](QTableWidgetItem *item) {
        if (item && item->column() == 0)
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(m_dataTable, &QTableWidget::cellClicked, this, &AccountDetailPanelWidget::cellClicked);
    connect(m_dataTable, &QTableWidget::cellDoubleClicked, this, &AccountDetailPanelWidget::cellDoubleClicked);
    m_dataTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_dataTable, &QWidget::customContextMenuRequested, this, &AccountDetailPanelWidget::showContextMenu);
    connect(m_services.engine, &LOCTradeProcessManager::signalLOCLoginErrorId, this,
            &AccountDetailPanelWidget::loginErrorReported);

    // Created idle; setAccountList starts it once there is a list to work on.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &AccountDetailPanelWidget::timedStart);
}

AccountDetailPanelWidget::~AccountDetailPanelWidget() = default;

void AccountDetailPanelWidget::installCheckBoxHeader()
{
    auto *header = new CheckBoxTableHeaderView({CheckBoxHeaderItem{0, QString(), false},
                                                CheckBoxHeaderItem{3, tr("倍率"), true}},
                                               m_dataTable);
    // From here the table owns the header. Clicks on its boxes come in through checkStatusChanged,
    // while changes made by code go out through headerCheckRequested.
    m_dataTable->setHorizontalHeader(header);
    connect(header, &CheckBoxTableHeaderView::checkStatusChanged, this,
            &AccountDetailPanelWidget::headerCheckStatusChanged);
    // Only the select-all box is set from here; the ratio box follows clicks.
    connect(this, &AccountDetailPanelWidget::headerCheckRequested, header, [header](int column, bool checked) {
        if (column == 0)
            header->setCheckStatus(checked);
    });
}

void AccountDetailPanelWidget::setAccountList(QList<TraderData *> accounts, int loginMode)
{
    m_loginMode = loginMode;
    // The tick and ratio columns are left out in any mode but 2.
    m_columnFit->setLeftOut(0, loginMode != 2);
    m_columnFit->setLeftOut(3, loginMode != 2);
    m_accounts = accounts;
    // all_of is true for an empty list, so a list without accounts ticks the header box too.
    const bool all = std::all_of(m_accounts.begin(), m_accounts.end(),
                                 [](const TraderData *a) { return a->account.selected; });
    if (all)
        setHeaderCheck(0, true);
    // A temporary count: it gives resizeEvent a row height to measure until refreshVisibleRows
    // sets the table to shownRows().
    m_dataTable->setRowCount(10);
    requestRefresh(150);
    // The period is a second under the one-minute windows timedStart tests for, so that a tick can
    // be expected within each. A running timer is left alone, since start() would begin its wait
    // again.
    if (!m_timer->isActive())
        m_timer->start(59000);
    emit accountsChanged();
}

void AccountDetailPanelWidget::showStoredAccountsNotLoaded(const QString &why)
{
    // An empty text takes the notice away again: shownRows() then counts the accounts alone and
    // the refresh drops the extra row.
    m_notLoaded = why;
    m_actionNotLoaded->setText(why.isEmpty() ? QString() : QStringLiteral("%1：%2").arg(StoredListRead::notLoadedMark(), why));
    requestRefresh(0);
}

// The number of rows the table should have: 3 accounts give 3, or 4 with the notice below them.
// writeNotLoadedRow compares this with the account count to learn whether there is a notice to
// write, so the table's size and its content follow one rule.
int AccountDetailPanelWidget::shownRows() const
{
    // The stored accounts are listed in the multi-account mode only.
    const bool notLoaded = !m_notLoaded.isEmpty() && m_loginMode != 1;
    return m_accounts.size() + (notLoaded ? 1 : 0);
}

// Writes the notice into the row just below the accounts. The caller has to bring the table to
// shownRows() first, or that row does not exist, and has to hold m_refreshPending set while this
// runs.
void AccountDetailPanelWidget::writeNotLoadedRow()
{
    // Cleared before the early return: when the list has grown, the row that carried the old span
    // belongs to an account, whose cells would stay merged.
    m_dataTable->clearSpans();
    const int row = m_accounts.size();
    if (shownRows() == row)
        return;
    // The row may have been an account's before and still hold its report button.
    m_dataTable->removeCellWidget(row, 5);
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
    // The reason starts in column 2 and takes the remaining 17 of the 19 columns, so a long text
    // has room.
    m_dataTable->setSpan(row, 2, 1, kColumnCount - 2);
}

// Rewrites one account's row at once, without the delay of requestRefresh. An account that is not
// in the list is passed over. A row beyond the table's end can occur when the list has grown and
// the refresh is still due, so the table is enlarged first.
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
            // The list may be longer than the table until the next refresh, so the row is selected
            // only if it exists; the current account is set either way.
            if (row < m_dataTable->rowCount())
                m_dataTable->selectRow(row);
            account->account.current = true;
            m_currentRow = row;
            key = account->tradeId;
        } else {
            account->account.current = false;
        }
    }
    // A name that matches no row leaves key empty, and the manager keeps its current account.
    if (!key.isEmpty())
        m_services.traderData->setCurrentAccount(key, true);
}

// Merges bursts of requests into one refresh. The first request sets the time: with one due in 150
// ms, a request for 0 ms adds nothing and is served by the earlier one. refreshVisibleRows must
// therefore clear the flag on each way out, or no later request would get through.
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
    const int height = m_dataTable->rowCount() > 0 ? m_dataTable->rowHeight(0) : 0;
    // Whole rows by integer division, the header's height counted in: a table 300 pixels high with
    // rows of 30 gives 10. The result limits how many rows refreshVisibleRows fills.
    const int fit = height > 0 ? m_dataTable->height() / height : m_visibleRowCount;
    if (fit != m_visibleRowCount) {
        m_visibleRowCount = fit;
        requestRefresh(150);
    }
    QWidget::resizeEvent(event);
}

void AccountDetailPanelWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refreshes that came due while the panel was hidden were dropped by refreshVisibleRows, so
    // the rows may be stale and are asked for again.
    requestRefresh(150);
}

void AccountDetailPanelWidget::scrollValueChanged(int value)
{
    // The scroll bar's value is used as the index of the first row in view, which holds while the
    // table scrolls by whole rows. Rows scrolled into view may never have been filled, hence the
    // refresh.
    if (value != m_firstVisibleRow) {
        m_firstVisibleRow = value;
        requestRefresh(150);
    }
}

void AccountDetailPanelWidget::refreshVisibleRows()
{
    // A hidden panel does no work, but the flag still has to fall, so that the request made by
    // showEvent is accepted.
    if (!isVisible()) {
        m_refreshPending = false;
        return;
    }
    const int count = m_accounts.size();
    // Done before the range is read below, because a change of the row count can move the scroll
    // bar and with it m_firstVisibleRow.
    if (m_dataTable->rowCount() != shownRows())
        m_dataTable->setRowCount(shownRows());
    const int visible = m_visibleRowCount;
    const int first = m_firstVisibleRow;
    // The fill of the row below the accounts writes column 0 too.
    const bool pending = m_refreshPending;
    m_refreshPending = true;
    writeNotLoadedRow();
    m_refreshPending = pending;
    // Runs over accounts alone; the notice row, whose index equals the account count, has been
    // written already.
    for (int r = first; r < first + visible && r < m_accounts.size(); ++r)
        updateRowData(r);
    m_columnFit->refit();
    // While the flag is set, requestRefresh returns at once, so a scroll or resize caused by the
    // filling or the refit would go unserved. If the range or the count differs from what was read
    // at the start, another pass is asked for after 150 ms, when the flag is down again.
    if (visible != m_visibleRowCount || first != m_firstVisibleRow || count != m_accounts.size())
        QTimer::singleShot(150, this, [this] { requestRefresh(0); });
    m_refreshPending = false;
}

// Fills one row from its record. Items and the report button are created on first use and reused
// afterwards, so whatever an earlier fill may have set, such as colour, tooltip or font, has to be
// set again for the new state.
void AccountDetailPanelWidget::updateRowData(int row)
{
    if (row < 0 || row >= m_accounts.size())
        return;
    const TraderData *data = m_accounts.at(row);
    const LOCTradingAccountModel &funds = data->tradingAccount;
    // The fill writes column 0 too; the check handler ignores it meanwhile.
    const bool pending = m_refreshPending;
    m_refreshPending = true;
    for (int c = 0; c < kColumnCount; ++c) {
        if (c == 5) {
            // The button belongs to the row, not to an account: it holds no account, and
            // showAnalysisReport works out the row from the button's position. It therefore stays
            // right when a deletion moves other accounts into the row.
            if (!m_dataTable->cellWidget(row, 5)) {
                auto *button = new QPushButton(tr("查看"), m_dataTable);
                connect(button, &QPushButton::clicked, this, &AccountDetailPanelWidget::showAnalysisReport);
                m_dataTable->setCellWidget(row, 5, button);
            }
            continue;
        }
        QTableWidgetItem *item = m_dataTable->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            // The box is still drawn, since it has a check state, but the view no longer flips it;
            // the itemClicked handler set up in the constructor does.
            if (c == 0)
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            m_dataTable->setItem(row, c, item);
        }
        switch (c) {
        case 0: item->setCheckState(data->account.selected ? Qt::Checked : Qt::Unchecked); break;
        case 1: item->setText(data->account.accountName); break;
        case 2: item->setText(data->account.investorName); break;
        case 3: showRatio(item, data->account.ratio); break;
        case 4:
            // Set first for all states, as the reused item would otherwise keep an old tooltip.
            // The tests below go by precedence: a logged-in account with an unconfirmed settlement
            // says so even if its figures are out of date too, and the plain state text comes
            // last.
            item->setToolTip(data->notCurrentText());
            if (data->status == TraderStatus_Normal && data->settlementUnconfirmed) {
                item->setText(tr("待确认核算"));
                item->setForeground(TradePanelTable::red);
            } else if (data->status == TraderStatus_Normal && !data->notCurrentText().isEmpty()) {
                // Figures the broker answered for another day: the trader
                // must not take them for the account's.
                item->setText(data->fundsNotCurrentSince.isValid() ? tr("资金非最新") : tr("持仓非最新"));
                item->setForeground(TradePanelTable::red);
            } else {
                // A refused login reads as the broker's words, not as the
                // disconnected state that follows it.
                const QString state = m_services.traderData->statusText(data->tradeId);
                item->setText(state);
                // A text that differs from the plain state name may be longer than the column, so
                // the tooltip repeats it in full.
                if (state != connectionStateText(data->status))
                    item->setToolTip(state);
                item->setForeground(data->status == TraderStatus_Normal ? TradePanelTable::green : TradePanelTable::red);
            }
            break;
        case 6: item->setText(MoneyText::amount(funds.staticEquity)); break;
        case 7: item->setText(MoneyText::amount(funds.dynamicEquity)); break;
        case 8: item->setText(MoneyText::amount(funds.optionMarketValue)); break;
        case 9:
        case 11: {
            // One converted value serves both the text and the colour, so the two cannot disagree.
            // From 1e8 upwards the cell shows a grey dash instead of a figure; zero is grey as
            // well, a gain red and a loss green.
            const double value = MoneyText::toCent(c == 9 ? funds.positionProfit : funds.closeProfit);
            item->setText(value >= 1e8 ? QStringLiteral("-") : MoneyText::amount(value));
            item->setForeground(value >= 1e8 || value == 0.0 ? TradePanelTable::grey : value > 0 ? TradePanelTable::red : TradePanelTable::green);
            break;
        }
        case 10: item->setText(MoneyText::amount(funds.currMargin)); break;
        case 12: item->setText(MoneyText::amount(funds.commission)); break;
        case 13: item->setText(MoneyText::amount(funds.available)); break;
        case 14:
            item->setText(MoneyText::amount(funds.frozenCommission + funds.frozenCash + funds.frozenMargin));
            break;
        case 15: {
            // The ratio is turned into per cent before the range test: 0.8532 shows as 85.32%. A
            // value below 0.0001 per cent, zero and negatives included, or from 100000000 per cent
            // upwards shows as "-%".
            const double x = funds.riskRatio * 100;
            item->setText((x >= 0.0001 && x < 100000000 ? QString::asprintf("%.2f", x) : QStringLiteral("-")) + "%");
            break;
        }
        case 16: item->setText(QString::number(data->orders.size())); break;
        case 17: item->setText(QString::number(data->trades.size())); break;
        case 18:
            // Cancelled orders are counted afresh from the order list at each fill; no running
            // total is kept that could drift from it.
            item->setText(QString::number(std::count_if(data->orders.begin(), data->orders.end(), [](const LOCOrderModel &o) {
                return o.status == LOCTradeOrderStatusType_Canceled;
            })));
            break;
        default: break;
        }
    }
    // The earlier value is restored instead of false: during refreshVisibleRows the flag is
    // already set and must stay so for the next row, and a call through refreshAccountRow must not
    // wipe out the mark of a refresh still queued.
    m_refreshPending = pending;
}

void AccountDetailPanelWidget::showRatio(QTableWidgetItem *item, double ratio) const
{
    // With ratio ordering off the stored ratio still shows, struck out: a
    // column of 1s hid that the ratios were kept and not applied, and an
    // edited ratio seemed not to be taken.
    const bool applied = m_services.traderData->ratioOrderEnabled;
    // Up to six significant digits without trailing zeros: 1.50 shows as 1.5 and 2 as 2.
    item->setText(QString::number(ratio, 'g', 6));
    QFont font = item->font();
    font.setStrikeOut(!applied);
    item->setFont(font);
    // An empty value removes the item's own colour, so the text returns to the table's default
    // after having been grey.
    if (applied)
        item->setData(Qt::ForegroundRole, QVariant());
    else
        item->setForeground(TradePanelTable::grey);
    item->setToolTip(applied ? QString() : tr("倍率下单未开启（表头“倍率”未勾选），各账户均按1倍下单"));
}

// The way for code to change a header box. It records the state and tells the header through the
// signal; a click by the trader takes the opposite way and arrives in headerCheckStatusChanged.
void AccountDetailPanelWidget::setHeaderCheck(int column, bool checked)
{
    m_headerChecked.insert(column, checked);
    emit headerCheckRequested(column, checked);
}

// Whether all accounts but the given one are selected. cellCheckChanged leaves out the account
// just ticked, because its record still says unselected until the store has answered. With nullptr
// none is left out, and the answer covers the whole list; an empty list gives true.
bool AccountDetailPanelWidget::everyOtherSelected(const TraderData *account) const
{
    for (const TraderData *other : m_accounts) {
        if (other != account && !other->account.selected)
            return false;
    }
    return true;
}

// Sends a changed copy to the store and leaves the live record as it is; selectedSaved passes the
// copy on once it is stored. The answer carries the tradeId and not the pointer, since the record
// may be gone by then.
void AccountDetailPanelWidget::saveSelected(TraderData *account, bool selected)
{
    AccountModel copy = account->account;
    copy.selected = selected;
    QPointer<AccountDetailPanelWidget> self(this);
    const QString tradeId = account->tradeId;
    m_services.saveAccount(copy, [self, copy, tradeId](bool stored, const QString &words) {
        if (self)
            self->selectedSaved(tradeId, copy, stored, words);
    });
}

void AccountDetailPanelWidget::selectedSaved(const QString &tradeId, const AccountModel &saved, bool stored,
                                             const QString &words)
{
    if (stored) {
        m_services.traderData->editAccount(saved);
        return;
    }
    if (!words.isEmpty())
        m_services.addLog(3, words);
    // The box shows what is stored again: the account may have left the
    // rows meanwhile.
    for (int row = 0; row < m_accounts.size(); ++row) {
        if (m_accounts.at(row)->tradeId != tradeId)
            continue;
        if (QTableWidgetItem *item = m_dataTable->item(row, 0)) {
            const bool pending = m_refreshPending;
            m_refreshPending = true;
            // saved.selected is the wish that was refused, so the box gets the opposite: a refused
            // tick is taken out again. The flag is held meanwhile, or cellCheckChanged would treat
            // the correction as another change by the trader.
            item->setCheckState(saved.selected ? Qt::Unchecked : Qt::Checked);
            m_refreshPending = pending;
        }
    }
    // Worked out from the records, which the refused change never reached.
    setHeaderCheck(0, everyOtherSelected(nullptr));
}

// Saves a tick made by the trader. The box is compared with the record, and nothing happens when
// they agree, so writing a state that is already stored costs no save.
void AccountDetailPanelWidget::cellCheckChanged(int row, int column)
{
    if (column != 0 || m_refreshPending || row < 0 || row >= m_accounts.size())
        return;
    QTableWidgetItem *item = m_dataTable->item(row, 0);
    TraderData *account = m_accounts.at(row);
    if (!item)
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    if (ticked && !account->account.selected) {
        // The header follows the tick at once, before the store answers; if the store refuses,
        // selectedSaved works it out again.
        setHeaderCheck(0, everyOtherSelected(account));
        saveSelected(account, true);
    } else if (item->checkState() == Qt::Unchecked && account->account.selected) {
        setHeaderCheck(0, false);
        saveSelected(account, false);
    }
}

void AccountDetailPanelWidget::cellClicked(int row, int column)
{
    Q_UNUSED(column);
    // A further click on the current row has nothing to change, and the notice row, at or past the
    // end of the list, has no account.
    if (row == m_currentRow || row < 0 || row >= m_accounts.size())
        return;
    const QString key = m_accounts.at(row)->tradeId;
    for (TraderData *account : m_accounts)
        account->account.current = account->tradeId == key;
    m_currentRow = row;
    m_services.traderData->setCurrentAccount(key, false);
}

void AccountDetailPanelWidget::cellDoubleClicked(int row, int column)
{
    // Column 0 is excluded because the itemClicked handler already flips its box on a click.
    if (column < 1 || row < 0 || row >= m_accounts.size())
        return;
    QTableWidgetItem *item = m_dataTable->item(row, 0);
    if (!item || item->checkState() == Qt::PartiallyChecked)
        return;
    // Toggled as a click on its box would; the check handler saves it.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Handles a click on one of the two header boxes: column 3 switches ratio ordering for all
// accounts, column 0 ticks or unticks all rows.
void AccountDetailPanelWidget::headerCheckStatusChanged(int column, bool state)
{
    m_headerChecked.insert(column, state);
    if (column == 3) {
        // Set before the signal, so that receivers which read the switch find the new value. The
        // refresh then redraws the ratio column with or without its strike-out.
        m_services.traderData->ratioOrderEnabled = state;
        emit m_services.traderData->tradeRatioChanged();
        requestRefresh(50);
        return;
    }
    if (column != 0)
        return;
    // All boxes are written with the check handler silenced, otherwise each change would be saved
    // from there and would set the header box again. The saving follows in the loop below, for
    // accounts that differ: with 3 of 5 selected, ticking the header makes 2 saves.
    const bool pending = m_refreshPending;
    m_refreshPending = true;
    for (int row = 0; row < m_accounts.size(); ++row) {
        if (QTableWidgetItem *item = m_dataTable->item(row, 0))
            item->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    }
    m_refreshPending = pending;
    for (TraderData *account : m_accounts) {
        if (account->account.selected != state)
            saveSelected(account, state);
    }
}

// Keeps the latest error reported for each account. startAccounts looks at it for a timed start,
// not for one the trader asks for.
void AccountDetailPanelWidget::loginErrorReported(QString tradeId, int errorId)
{
    m_lastLoginError.insert(tradeId, errorId);
}

bool AccountDetailPanelWidget::isCredentialError(int errorId)
{
    // 3: the broker refused the user or password; 63: the terminal's
    // authentication code.
    return errorId == 3 || errorId == 63;
}

AccountDetailPanelWidget::TraderData *AccountDetailPanelWidget::selectedAccount() const
{
    const QList<QTableWidgetItem *> selected = m_dataTable->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // The first selected cell decides the row. A row without an account, such as the notice, gives
    // nullptr, which callers have to expect.
    const int row = selected.first()->row();
    return row >= 0 && row < m_accounts.size() ? m_accounts.at(row) : nullptr;
}

QMenu *AccountDetailPanelWidget::menuForSelection()
{
    return menuFor(selectedAccount());
}

// Picks the menu for an account, or for none, and sets which entries show. The actions are shared
// between the lasting menu and the temporary one and keep their last visibility, so each branch
// sets what it relies on. The menu returned may be the temporary one, which the next call deletes.
QMenu *AccountDetailPanelWidget::menuFor(TraderData *account)
{
    // Deleting the temporary menu leaves its actions alive: they belong to the panel or to
    // m_contextMenu, and addAction(QAction *) does not take ownership.
    delete m_temporaryMenu;
    m_temporaryMenu = nullptr;
    m_actionNotLoaded->setVisible(!m_notLoaded.isEmpty());
    // In this mode there is a menu for a logged-in account alone, with its report and its
    // settlement history; otherwise nullptr, and nothing opens.
    if (m_loginMode == 1) {
        if (!account || account->status != TraderStatus_Normal)
            return nullptr;
        m_temporaryMenu = new QMenu(this);
        m_temporaryMenu->addAction(m_actionReport);
        m_temporaryMenu->addAction(m_actionHistory);
        m_actionReport->setVisible(true);
        m_actionHistory->setVisible(true);
        return m_temporaryMenu;
    }
    if (!account) {
        m_temporaryMenu = new QMenu(this);
        m_temporaryMenu->addAction(m_actionNotLoaded);
        m_temporaryMenu->addAction(m_actionAdd);
        m_actionAdd->setVisible(true);
        return m_temporaryMenu;
    }
    // Start and stop are both shown at first and one is then hidden: start for a logged-in
    // account, stop for one in a changeable state. In the states between, both stay visible, and
    // startAccount and stopAccount test the state themselves.
    m_actionStart->setVisible(true);
    m_actionStop->setVisible(true);
    m_actionConfirm->setVisible(false);
    m_actionReport->setVisible(false);
    m_actionHistory->setVisible(false);
    m_actionAdd->setVisible(true);
    if (account->status == TraderStatus_Normal) {
        m_actionConfirm->setVisible(account->settlementUnconfirmed);
        m_actionStart->setVisible(false);
        m_actionReport->setVisible(true);
        m_actionHistory->setVisible(true);
    } else if (changeable(account->status)) {
        m_actionStop->setVisible(false);
    }
    return m_contextMenu;
}

void AccountDetailPanelWidget::showContextMenu(const QPoint &pos)
{
    // The row under the click decides, not the row selected before it: a
    // click below the rows offers a new account alone, so that no account's
    // action is one slip of the mouse away.
    const int row = m_dataTable->indexAt(pos).row();
    TraderData *account = nullptr;
    if (row >= 0 && row < m_accounts.size()) {
        // The menu's slots find their account through selectedAccount(), so the clicked row has to
        // be selected before the menu opens, or they would act on another account.
        m_dataTable->selectRow(row);
        account = m_accounts.at(row);
    }
    // The position is given in the viewport's coordinates, not the table's, so the viewport has to
    // map it; the table's own mapping would be off by its headers.
    if (QMenu *menu = menuFor(account))
        menu->exec(m_dataTable->viewport()->mapToGlobal(pos));
}

// The states in which an account may be started, modified or deleted. The menu uses the same test
// to hide the stop entry.
bool AccountDetailPanelWidget::changeable(TraderStatus status)
{
    return status == TraderStatus_NotConnected || status == TraderStatus_LoginFailed
        || status == TraderStatus_Disconnected || status == TraderStatus_ConnectError;
}

void AccountDetailPanelWidget::markOuter(TraderData *account)
{
    const BrokerModel broker = m_services.broker(account->account.brokerId);
    // Both conditions are needed for 1; the ?: takes in the whole && expression. A broker whose id
    // is not above 0 gives 0.
    account->outer = broker.id > 0 && broker.brokerTab == "outersim" ? 1 : 0;
}

// Tells the trader how a start or stop request ended. A null command means that the request itself
// failed and must be tested before the cast. With a command, the accounts that failed are named,
// and no message appears if there are none.
void AccountDetailPanelWidget::reportStartStop(LOCTradeCommandBase *command, bool start)
{
    if (!command) {
        m_services.message(this, QMessageBox::Critical, tr("错误"), start ? tr("启动请求失败") : tr("停止请求失败"));
        return;
    }
    // The cast is unchecked: it relies on the engine answering start and stop requests with a
    // LOCTradeCommandUnitBase.
    const auto *unit = static_cast<LOCTradeCommandUnitBase *>(command);
    if (unit->failedAccounts.isEmpty())
        return;
    QStringList names;
    for (const AccountModel &account : unit->failedAccounts)
        names.append(account.accountName);
    const QString which = unit->outcome == 2 ? tr("全部账户失败") : tr("部分账户失败");
    m_services.message(this, QMessageBox::Critical, tr("错误"),
                       (start ? tr("启动失败：") : tr("停止失败：")) + which + "\n" + names.join(","));
}

// Starts those of the given accounts whose state allows it, in a single request. The others are
// passed over without a message, so starting all accounts while some are running is no error;
// startAccount tests the state beforehand in order to say why nothing happens.
void AccountDetailPanelWidget::startAccounts(const QList<TraderData *> &accounts, bool timed)
{
    QList<AccountModel> models;
    for (TraderData *account : accounts) {
        if (!changeable(account->status))
            continue;
        // An account without a reported error reads as 0 here, which is no credential error.
        // Repeating a refused password or code unattended would fail again, so the trader has to
        // start such an account by hand.
        if (timed && isCredentialError(m_lastLoginError.value(account->tradeId))) {
            const QString text = tr("账户%1上次登录因密码或认证码错误失败，定时启动跳过该账户")
                                     .arg(account->account.accountName);
            m_services.addLog(2, text);
            LOG(INFO) << text;
            continue;
        }
        // Before the append, which copies the account: the engine would otherwise receive the old
        // mark.
        markOuter(account);
        models.append(account->account);
    }
    // With no account left to start, the engine is not asked at all.
    if (models.isEmpty())
        return;
    QPointer<AccountDetailPanelWidget> self(this);
    m_services.engine->startTrading(models, [self](LOCTradeCommandBase *command) {
        if (self)
            self->reportStartStop(command, true);
    });
}

void AccountDetailPanelWidget::startAccount()
{
    TraderData *account = selectedAccount();
    if (!account)
        return;
    if (!changeable(account->status)) {
        m_services.message(this, QMessageBox::Critical, tr("错误"), tr("启动失败:\n当前状态不允许启动"));
        return;
    }
    startAccounts({account}, false);
}

void AccountDetailPanelWidget::startAllAccounts()
{
    startAccounts(m_accounts, false);
}

// Runs on each tick of the timer and acts during 08:55 and 20:55. Two ticks can fall within one
// such minute, for example at 08:55:00 and 08:55:59; the second then passes over accounts that
// have left the changeable states.
void AccountDetailPanelWidget::timedStart()
{
    if (!m_services.userLoggedIn())
        return;
    const QTime now = m_services.clock().time();
    if ((now.hour() == 8 || now.hour() == 20) && now.minute() == 55)
        startAccounts(m_accounts, true);
}

void AccountDetailPanelWidget::stopAccount()
{
    TraderData *account = selectedAccount();
    if (!account)
        return;
    const TraderStatus s = account->status;
    // The four changeable states, plus an account that is confirming or already disconnecting.
    if (s == TraderStatus_NotConnected || s == TraderStatus_Confirming || s == TraderStatus_LoginFailed
        || s == TraderStatus_Disconnecting || s == TraderStatus_Disconnected || s == TraderStatus_ConnectError) {
        m_services.message(this, QMessageBox::Critical, tr("错误"), tr("停止失败：\n当前状态不允许停止"));
        return;
    }
    QPointer<AccountDetailPanelWidget> self(this);
    m_services.engine->stopTrading({account->account}, [self](LOCTradeCommandBase *command) {
        if (self)
            self->reportStartStop(command, false);
    });
}

void AccountDetailPanelWidget::confirmSettlement()
{
    confirmSettlementOf(selectedAccount());
}

// Asks the trader, sends the confirmation to the engine and, if wished, stores that no question is
// needed this month. The steps follow one another in callbacks: the month is stored only after the
// engine has reported success, so a failed confirmation leaves no trace in the account.
void AccountDetailPanelWidget::confirmSettlementOf(TraderData *account)
{
    if (!account)
        return;
    if (!m_services.confirmSettlementDialog) {
        LOG(ERROR) << "核算单确认对话框未安装";
        return;
    }
    // No value means the trader backed out and nothing is sent. A value means consent; true or
    // false then says whether to remember it for the month.
    const std::optional<bool> noConfirmThisMonth = m_services.confirmSettlementDialog(this, account->settlementInfo);
    if (!noConfirmThisMonth)
        return;
    QPointer<AccountDetailPanelWidget> self(this);
    // Copied now, because the answer may come after the record has gone. The name serves the
    // messages, the tradeId the new lookup.
    const QString tradeId = account->tradeId;
    const QString name = account->account.accountName;
    const bool remember = *noConfirmThisMonth;
    m_services.engine->settlementInfoConfirm(tradeId, [self, tradeId, name, remember](LOCTradeCommandBase *command) {
        if (!self)
            return;
        if (!command || command->result != 0) {
            self->m_services.message(self, QMessageBox::Critical, tr("错误"), tr("%1确认核算单失败！").arg(name));
            return;
        }
        if (!remember)
            return;
        // Looked up again instead of keeping the pointer across the request; an account removed
        // meanwhile has nothing to store.
        TraderData *record = self->m_services.traderData->getAccount(tradeId);
        if (!record)
            return;
        // Year and month as six digits.
        record->account.memo = self->m_services.clock().toString("yyyyMM");
        self->m_services.saveAccount(record->account, [self, name](bool stored, const QString &words) {
            if (self && !stored)
                self->m_services.message(self, QMessageBox::Critical, tr("错误"),
                                         StoreRefusal::shown(tr("%1保存核算单时间失败！").arg(name), words));
        });
    });
}

void AccountDetailPanelWidget::batchConfirmSettlement()
{
    if (m_services.batchConfirmDialog)
        m_services.batchConfirmDialog(this);
    else
        LOG(ERROR) << "批量确认核算对话框未安装";
}

void AccountDetailPanelWidget::querySettlementHistory()
{
    TraderData *account = selectedAccount();
    if (!account)
        return;
    if (m_services.settlementHistoryDialog)
        m_services.settlementHistoryDialog(this, account->tradeId);
    else
        LOG(ERROR) << "历史结算查询对话框未安装";
}

void AccountDetailPanelWidget::showAnalysisReport()
{
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button)
        return;
    // Cell widgets are children of the viewport, so the button's position is already in the
    // coordinates indexAt expects. This gives the row the button is in now.
    const int row = m_dataTable->indexAt(button->pos()).row();
    if (row < 0 || row >= m_accounts.size())
        return;
    TraderData *account = m_accounts.at(row);
    if (account->status != TraderStatus_Normal) {
        m_services.message(this, QMessageBox::Information, tr("分析报告"), tr("账号还未登录"));
        return;
    }
    openReport(account);
}

void AccountDetailPanelWidget::showAccountReport()
{
    if (TraderData *account = selectedAccount())
        openReport(account);
}

// Fetches the report's address on a pool thread, so that a slow answer does not hold up the
// window, and posts the result back to reportArrived.
void AccountDetailPanelWidget::openReport(TraderData *account)
{
    // Copied before the task starts: the task may outlive the panel or the account, and must read
    // neither m_services nor the record from its own thread.
    const std::function<QString(const QString &)> reportUrl = m_services.reportUrl;
    const PostedCalls::Poster toPanel = m_calls->poster();
    const QString accountName = account->account.accountName;
    // `this` is used only by the posted call, which runs while the panel lives.
    PooledTask::start([this, reportUrl, toPanel, accountName] {
        const QString address = reportUrl(accountName);
        toPanel([this, address] { reportArrived(address); });
    });
}

void AccountDetailPanelWidget::reportArrived(const QString &address)
{
    // QUrl gives the scheme in lower case, so an address beginning with HTTPS passes as well. An
    // empty address, which is what a failed query would have to yield, ends in the message.
    const QUrl url(address);
    // Only a web page is opened: the address comes from the report service.
    if (address.isEmpty() || !url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        m_services.message(this, QMessageBox::Information, tr("分析报告"), tr("未获取到该账户的分析报告"));
        return;
    }
    m_services.openUrl(url);
}

void AccountDetailPanelWidget::addAccount()
{
    if (!m_services.addAccountDialog) {
        LOG(ERROR) << "新增账户对话框未安装";
        return;
    }
    TraderData *added = m_services.addAccountDialog(this);
    if (!added)
        return;
    // Added at the end, so the rows of the other accounts keep their numbers and m_currentRow
    // still fits.
    m_accounts.append(added);
    // The select-all box says whether every row is ticked, the new one too.
    setHeaderCheck(0, everyOtherSelected(nullptr));
    requestRefresh(150);
    emit accountsChanged();
    m_services.message(this, QMessageBox::Information, tr("新增账户"), tr("账户新增成功"));
}

// Unlike modifyAccount and deleteAccount, this does not test the state: the ratio can be changed
// while the account is running.
void AccountDetailPanelWidget::editRatio()
{
    TraderData *account = selectedAccount();
    if (!account)
        return;
    if (!m_services.ratioDialog) {
        LOG(ERROR) << "倍率对话框未安装";
        return;
    }
    if (!m_services.ratioDialog(this, account))
        return;
    requestRefresh(150);
    m_services.message(this, QMessageBox::Information, tr("修改倍率"), tr("倍率修改成功"));
}

void AccountDetailPanelWidget::modifyAccount()
{
    TraderData *account = selectedAccount();
    if (!account)
        return;
    if (!changeable(account->status)) {
        m_services.message(this, QMessageBox::Critical, tr("错误"), tr("修改失败：\n当前状态不允许修改,请先停止账户"));
        return;
    }
    if (!m_services.modifyAccountDialog) {
        LOG(ERROR) << "修改账户对话框未安装";
        return;
    }
    // False means nothing was changed, so there is neither a refresh nor a message.
    if (!m_services.modifyAccountDialog(this, account))
        return;
    requestRefresh(150);
    m_services.message(this, QMessageBox::Information, tr("修改账户"), tr("账户修改成功"));
}

QString AccountDetailPanelWidget::deletionNames(const TraderData *account) const
{
    // Two rows may carry the same number at different brokers: the question
    // names both, as the account dialog asks for them.
    const QString broker = m_services.broker(account->account.brokerId).brokerName;
    // Both values go into one arg() call, which replaces them in a single pass; a "%2" inside an
    // account's name is then not taken for a place marker.
    return tr("资金账号：%1\n交易网关：%2")
        .arg(account->account.accountName, broker.isEmpty() ? tr("未知") : broker);
}

// Deletes in two steps: the stored entry first, then, in storedAccountDeleted, the row and the
// record in memory. A refusal by the store thus leaves the account listed and usable.
void AccountDetailPanelWidget::deleteAccount()
{
    TraderData *account = selectedAccount();
    if (!account)
        return;
    if (!changeable(account->status)) {
        m_services.message(this, QMessageBox::Critical, tr("错误"), tr("删除失败：\n当前状态不允许删除,请先停止账户"));
        return;
    }
    if (!m_services.askYesNo(this, tr("删除"), tr("确定要删除该账户吗?"), deletionNames(account)))
        return;
    // The rows can change while the question is open. contains() compares the pointer without
    // following it, so this test comes before any further use of account.
    if (!m_accounts.contains(account))
        return;
    QPointer<AccountDetailPanelWidget> self(this);
    const QString tradeId = account->tradeId;
    m_services.deleteStoredAccount(account->account.id, [self, tradeId](bool stored, const QString &words) {
        if (self)
            self->storedAccountDeleted(tradeId, stored, words);
    });
}

void AccountDetailPanelWidget::storedAccountDeleted(const QString &tradeId, bool stored, const QString &words)
{
    if (!stored) {
        m_services.message(this, QMessageBox::Warning, tr("删除账户"), StoreRefusal::shown(tr("账户数据删除失败"), words));
        return;
    }
    // Looked up again: the rows may have changed while the store worked.
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(),
                                    [&tradeId](const TraderData *account) { return account->tradeId == tradeId; });
    if (found == m_accounts.end())
        return;
    TraderData *account = *found;
    // A copy, because deleteAccount frees the record that a reference would point into.
    const AccountModel model = account->account;
    const int index = m_accounts.indexOf(account);
    // The pointer leaves the list before the record is freed.
    m_accounts.removeAt(index);
    if (!m_services.traderData->deleteAccount(model)) {
        // Put back at its old index, so that the list matches the rows still shown in the table.
        m_accounts.insert(index, account);
        m_services.message(this, QMessageBox::Information, tr("删除账户"), tr("账户删除失败"));
        return;
    }
    // If the deleted account was the one left unticked, all remaining rows are ticked and the
    // header box becomes so too.
    setHeaderCheck(0, everyOtherSelected(nullptr));
    requestRefresh(150);
    emit accountsChanged();
    m_services.message(this, QMessageBox::Information, tr("删除账户"), tr("账户删除成功"));
}
