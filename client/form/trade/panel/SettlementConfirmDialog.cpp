/*
 * Lists accounts with an unconfirmed statement in a two-column table, shows the statement of the
 * selected one and sends its confirmation to the trade engine. Table row i and pendingAccounts[i]
 * describe the same account; entries are appended and never removed, so a row number stays valid
 * while the dialog lives. The entries are copies, which the two listener callbacks bring up to
 * date, matching by tradeId. A confirmation has two separate outcomes, the engine's completion and
 * the listener's change to confirmed, and exemptionRequested links them when the month is to be
 * stored. The status cell follows the listener, not the completion.
 */
#include "form/trade/panel/SettlementConfirmDialog.h"

#include "coreWidgets/FixedPitchFont.h"
#include "db/StoreRefusal.h"
#include "form/market/ItemDelegate.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"
#include "util/UiScale.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <easylogging++.h>

namespace {
const QColor kPendingColor(200, 0, 0);
const QColor kConfirmedColor(0, 128, 0);
} // namespace

SettlementConfirmDialog::SettlementConfirmDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SettlementConfirmDialog"));
    setWindowTitle(tr("确认核算单"));
    resize(980, 722);
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(15);
    grid->setColumnStretch(1, 1);

    const auto heading = [this](const char *name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(100);
        label->setMaximumWidth(300);
        QFont labelFont = label->font();
        labelFont.setPointSize(12);
        label->setFont(labelFont);
        return label;
    };
    auto *left = new QVBoxLayout;
    left->addWidget(heading("label_29", tr("待确认账户")));
    tblAccount = new QTableWidget(this);
    tblAccount->setObjectName(QStringLiteral("tblAccount"));
    QFont tableFont = tblAccount->font();
    tableFont.setPointSize(8);
    tblAccount->setFont(tableFont);
    left->addWidget(tblAccount);
    grid->addLayout(left, 0, 0);

    auto *right = new QVBoxLayout;
    right->setSpacing(12);
    right->addWidget(heading("label_30", tr("核算单信息")));
    txtSettlementInfo = new QTextBrowser(this);
    txtSettlementInfo->setObjectName(QStringLiteral("txtSettlementInfo"));
    // Columns by character count, as in the account's own statement view.
    // The statement reads as large as in the single account's dialog: it
    // is what the trader confirms.
    txtSettlementInfo->setFont(FixedPitchFont::textFont(txtSettlementInfo->font()));
    txtSettlementInfo->setLineWrapMode(QTextEdit::NoWrap);
    right->addWidget(txtSettlementInfo);
    btnSettlementConfirm = new QPushButton(tr("确认核算单"), this);
    btnSettlementConfirm->setObjectName(QStringLiteral("btnSettlementConfirm"));
    btnSettlementConfirm->setMinimumHeight(30);
    right->addWidget(btnSettlementConfirm);
    grid->addLayout(right, 0, 1);

    // Its buttons read in the dialog's own font, as the single account's do.
    auto *bottom = new QHBoxLayout;
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    checkBox = new QCheckBox(tr("当月无需确认"), this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    bottom->addWidget(checkBox);
    btnClose = new QPushButton(tr("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnClose->setMinimumSize(181, 30);
    bottom->addWidget(btnClose);
    grid->addLayout(bottom, 1, 1);

    // The listener callbacks write to the table, the text view and the button, so these must be
    // built before the dialog registers.
    initTable();
    TradeDialogServices::traderDataManager().addSingleAccountListener(this);
    loadPendingAccounts();
}

SettlementConfirmDialog::~SettlementConfirmDialog()
{
    // The manager holds a plain pointer to this dialog; without the removal it would go on calling
    // a destroyed object.
    TradeDialogServices::traderDataManager().removeSingleAccountListener(this);
}

// Sets up the columns first, because a header item can be placed only in a column that exists,
// then the view's behaviour and the connections. It runs once, from the constructor; a second run
// would connect the signals twice.
void SettlementConfirmDialog::initTable()
{
    tblAccount->setColumnCount(2);
    const QStringList headers{tr("待确认账号"), tr("确认状态")};
    for (int column = 0; column < headers.size(); ++column) {
        auto *item = new QTableWidgetItem(headers.at(column));
        QFont headerFont = item->font();
        headerFont.setPointSize(10);
        headerFont.setWeight(75);
        item->setFont(headerFont);
        tblAccount->setHorizontalHeaderItem(column, item);
        // The width follows the UI scale: a factor of 1.5 gives int(1.5 * 100) = 150 pixels.
        tblAccount->setColumnWidth(column, int(uiScaleFactor * 100));
    }
    tblAccount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblAccount->verticalHeader()->setVisible(false);
    tblAccount->setAlternatingRowColors(true);
    tblAccount->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tblAccount->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tblAccount->setFocusPolicy(Qt::NoFocus);
    tblAccount->horizontalHeader()->setHighlightSections(false);
    // Single cells are selected, not whole rows, so selectedRows() can name one row twice or name
    // several rows. The slots act on the first entry only.
    tblAccount->setSelectionBehavior(QAbstractItemView::SelectItems);
    tblAccount->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblAccount->setItemDelegate(new ItemDelegate(tblAccount, true));
    // The button starts disabled, as nothing is selected yet; accountSelectionChanged() and
    // settlementInfoConfirmChanged() enable it for an account still pending.
    btnSettlementConfirm->setEnabled(false);
    connect(tblAccount, &QTableWidget::itemSelectionChanged, this, &SettlementConfirmDialog::accountSelectionChanged);
    connect(btnSettlementConfirm, &QPushButton::clicked, this, [this] {
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty())
            confirmSettlement(rows.first());
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Replaces the status cell with a new item; the table owns it and deletes the one it replaces.
// Without colourByState the text is red whatever the state: pending=false gives green with
// colourByState=true and red with colourByState=false.
void SettlementConfirmDialog::setStatusCell(int row, bool pending, bool colourByState)
{
    auto *status = new QTableWidgetItem(pending ? tr("待确认") : tr("已确认"));
    status->setForeground(pending || !colourByState ? kPendingColor : kConfirmedColor);
    tblAccount->setItem(row, 1, status);
}

// Fills the list and the table once, at construction. Accounts that become pending later are
// appended by settlementInfoConfirmChanged().
void SettlementConfirmDialog::loadPendingAccounts()
{
    for (const TraderData &account : TradeDialogServices::traderDataManager().getAllTraderData()) {
        // An account whose status is not TraderStatus_Normal is left out even if its statement is
        // unconfirmed.
        if (account.settlementUnconfirmed && account.status == TraderStatus_Normal)
            pendingAccounts.append(account);
    }
    if (pendingAccounts.isEmpty())
        return;
    tblAccount->clearContents();
    // The rows must exist before setItem() can place cells in them.
    tblAccount->setRowCount(pendingAccounts.size());
    for (int row = 0; row < pendingAccounts.size(); ++row) {
        tblAccount->setItem(row, 0, new QTableWidgetItem(pendingAccounts.at(row).account.accountName));
        setStatusCell(row, pendingAccounts.at(row).settlementUnconfirmed, true);
    }
}

// Gives one row number for each selected cell, in the order Qt returns the cells, without removing
// duplicates: with both cells of row 2 selected the result is 2, 2.
QList<int> SettlementConfirmDialog::selectedRows() const
{
    QList<int> rows;
    for (const QTableWidgetItem *item : tblAccount->selectedItems())
        rows.append(item->row());
    return rows;
}

// Repaints the row highlights, then shows the account of the first selected entry. With several
// rows selected they are all highlighted, but the text and the button belong to that one account.
void SettlementConfirmDialog::accountSelectionChanged()
{
    const QList<int> rows = selectedRows();
    // The rows not selected are repainted too, as this is what removes the highlight of the
    // previous selection; alpha 0 makes their background fully transparent.
    for (int row = 0; row < tblAccount->rowCount(); ++row)
        setAccountTableRowBackgroundColor(row, rows.contains(row) ? QColor(164, 207, 240, 255) : QColor(0, 0, 0, 0));
    // With no selection, or a row that has no entry in pendingAccounts, the old statement is
    // cleared and the button disabled, so that nothing can be confirmed under a statement no
    // longer selected.
    if (rows.isEmpty() || rows.first() >= pendingAccounts.size()) {
        txtSettlementInfo->clear();
        btnSettlementConfirm->setEnabled(false);
        return;
    }
    const TraderData &entry = pendingAccounts.at(rows.first());
    txtSettlementInfo->setPlainText(entry.settlementInfo);
    btnSettlementConfirm->setEnabled(entry.settlementUnconfirmed);
}

void SettlementConfirmDialog::setAccountTableRowBackgroundColor(int row, const QColor &color)
{
    // The bound is the column count set in initTable(); a column added there has to be added here
    // as well to be highlighted.
    for (int column = 0; column < 2; ++column) {
        QTableWidgetItem *item = tblAccount->item(row, column);
        if (!item) {
            LOG(ERROR) << QStringLiteral("无法设置该cell的背景色:(%1, %2)").arg(row).arg(column);
            continue;
        }
        item->setBackground(color);
    }
}

// Sends the confirmation for one row and returns at once; the result comes to
// settlementConfirmed(). The row itself is not touched here.
void SettlementConfirmDialog::confirmSettlement(int row)
{
    if (row < 0 || row >= pendingAccounts.size())
        return;
    // A copy, not a reference: the callback outlives this call, and by then pendingAccounts may
    // have been changed by a listener callback or be gone with the dialog.
    const TraderData entry = pendingAccounts.at(row);
    // The completion may arrive after the dialog is gone: it then does nothing.
    const QPointer<SettlementConfirmDialog> receiver(this);
    TradeDialogServices::tradeEngine().settlementInfoConfirm(entry.tradeId, [receiver, entry](LOCTradeCommandBase *command) {
        if (receiver)
            receiver->settlementConfirmed(command, entry);
    });
}

// Handles the engine's completion: a nonzero result is logged and ends the matter, a zero result
// decides whether the month is to be stored. The check box is read now, not when the button was
// clicked, so a change in between counts.
void SettlementConfirmDialog::settlementConfirmed(LOCTradeCommandBase *command, const TraderData &entry)
{
    if (!command)
        return;
    if (command->result != 0) {
        LogManager::instance()->addLog(LogLevelError, tr("账号[%1]确认核算单时返回了服务器端错误，错误号为[%2]")
                                                          .arg(entry.account.accountName)
                                                          .arg(command->result));
        return;
    }
    if (!checkBox->isChecked()) {
        // Unticked now, this also withdraws a request that an earlier completion for the same
        // account left waiting.
        exemptionRequested.remove(entry.tradeId);
        return;
    }
    // The completion and the account's change to confirmed come in either
    // order: the month is stored by whichever of the two comes second.
    for (const TraderData &pending : pendingAccounts) {
        if (pending.tradeId == entry.tradeId && !pending.settlementUnconfirmed) {
            storeExemptMonth(entry.tradeId);
            return;
        }
    }
    // Still pending in the list, or not listed: the request waits here until
    // settlementInfoConfirmChanged() reports the account confirmed and takes it out.
    exemptionRequested.insert(entry.tradeId);
}

// Works on the manager's current record rather than the dialog's copy, so that account data edited
// since the dialog opened is not written back in an older state. An account the manager no longer
// knows is skipped.
void SettlementConfirmDialog::storeExemptMonth(const QString &tradeId)
{
    TraderDataManager &traderData = TradeDialogServices::traderDataManager();
    const std::optional<TraderData> account = traderData.findTraderDataByID(tradeId);
    if (!account)
        return;
    AccountModel changed = account->account;
    // Year and month without a separator: any day in March 2024 gives "202403".
    changed.memo = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMM"));
    // The manager's copy changes before the database answers, and it is not set back if the write
    // fails; the failure is only told to the trader.
    traderData.editAccount(changed);
    QPointer<SettlementConfirmDialog> self(this);
    TradeDialogServices::accountManager().updateAccountInfo(
        changed, TradeAccountInfoManager::SettlementMonth, [self, changed](bool stored, const QString &words, qint64) {
            if (stored)
                return;
            // Told whether the dialog is still open or not: the month was
            // not stored.
            TradeDialogServices::message(QMessageBox::Critical, tr("错误"),
                                         StoreRefusal::shown(tr("%1保存核算单时间失败！").arg(changed.accountName), words),
                                         self);
        });
}

// Keeps the copy's statement text current and refreshes the view only if this account is the one
// shown. Accounts not in the list are ignored.
void SettlementConfirmDialog::settlementInfoChanged(TraderData *account, const QString &text)
{
    for (int i = 0; i < pendingAccounts.size(); ++i) {
        if (pendingAccounts.at(i).tradeId != account->tradeId)
            continue;
        pendingAccounts[i].settlementInfo = text;
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty() && rows.first() == i)
            txtSettlementInfo->setPlainText(text);
        return;
    }
}

// Brings the list in line with a changed confirmation state: a listed account is updated in place,
// an unlisted one is appended if it is pending and otherwise ignored.
void SettlementConfirmDialog::settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &confirm,
                                                           bool pending)
{
    // remove() returns true only if the tradeId was in the set, so a waiting request is taken out
    // and used in one step, and a repeated notice of the same state does not store the month
    // again.
    if (!pending && exemptionRequested.remove(account->tradeId))
        storeExemptMonth(account->tradeId);
    for (int i = 0; i < pendingAccounts.size(); ++i) {
        if (pendingAccounts.at(i).tradeId != account->tradeId)
            continue;
        pendingAccounts[i].settlementInfoConfirm = confirm;
        pendingAccounts[i].settlementUnconfirmed = pending;
        // A confirmed account keeps its row and turns green; removing it would shift the rows
        // below against pendingAccounts.
        setStatusCell(i, pending, true);
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty() && rows.first() == i)
            btnSettlementConfirm->setEnabled(pending);
        return;
    }
    if (!pending)
        return;
    // The new entry is a copy from the manager's list, looked up by tradeId; if it is not found
    // there, no row is added.
    for (const TraderData &copy : TradeDialogServices::traderDataManager().getAllTraderData()) {
        if (copy.tradeId != account->tradeId)
            continue;
        pendingAccounts.append(copy);
        // The index is taken after the append: with three entries before, the new one has index 3
        // and the table grows to four rows, the existing rows keeping their cells.
        const int row = pendingAccounts.size() - 1;
        tblAccount->setRowCount(pendingAccounts.size());
        tblAccount->setItem(row, 0, new QTableWidgetItem(copy.account.accountName));
        setStatusCell(row, copy.settlementUnconfirmed, false);
        return;
    }
}
