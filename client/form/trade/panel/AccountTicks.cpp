/*
 * Turns clicks in the account table into saved ticks. A click goes through toggle, which changes
 * the item; the table's cellChanged then brings it to boxChanged, which compares the box with
 * shownSelected and calls save. The store's reply arrives in answered, which updates the trader
 * data or logs the refusal, and after the last reply due writes the box again. m_saving holds the
 * state asked for while replies are due, and m_writing, above zero during the class's own writes,
 * keeps boxChanged from treating them as the trader's.
 */
#include "form/trade/panel/AccountTicks.h"

#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QPointer>
#include <QTableWidget>

#include <easylogging++.h>

AccountTicks::AccountTicks(QTableWidget *table, Rows rows, const TradePanelServices &services, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_rows(std::move(rows))
    , m_services(services)
{
    // The item is not user-checkable, so that the view never toggles it by
    // itself: a click toggles it here, once.
    connect(m_table, &QTableWidget::itemClicked, this, [this](QTableWidgetItem *item) {
        if (item && item->column() == 0)
            toggle(item->row());
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // Column 0 is left out because itemClicked already toggles there; acting on both signals
        // would toggle the box once too often.
        if (column >= 1)
            toggle(row);
    });
    connect(m_table, &QTableWidget::cellChanged, this, &AccountTicks::boxChanged);
}

void AccountTicks::showBox(int row)
{
    const QList<TraderData *> &rows = m_rows();
    // A row the queued refresh has not laid out yet gets its box then: the
    // table would not take an item for it.
    if (row < 0 || row >= rows.size() || row >= m_table->rowCount())
        return;
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // setItem itself raises cellChanged, and a new item reads as unchecked: without the guard,
        // boxChanged would save a ticked account as unticked.
        ++m_writing;
        m_table->setItem(row, 0, item);
        --m_writing;
    }
    writeBox(row, shownSelected(rows.at(row)));
}

void AccountTicks::writeBox(int row, bool ticked)
{
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item)
        return;
    ++m_writing;
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    --m_writing;
}

void AccountTicks::toggle(int row)
{
    if (row < 0 || row >= m_rows().size())
        return;
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item || item->checkState() == Qt::PartiallyChecked)
        return;
    // The trader's own change: boxChanged saves it.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void AccountTicks::boxChanged(int row, int column)
{
    const QList<TraderData *> &rows = m_rows();
    if (column != 0 || m_writing > 0 || row < 0 || row >= rows.size())
        return;
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item)
        return;
    TraderData *account = rows.at(row);
    // Compared with the state last asked for, not the stored one. Stored unticked, a first click
    // saves true; a second click before the reply finds Unchecked against true and saves false,
    // leaving two replies due.
    const bool selected = shownSelected(account);
    if (item->checkState() == Qt::Checked && !selected) {
        // Asked before save, while this account still counts as unticked, so it has to be left out
        // of the check.
        emit selectAllShown(everyOtherSelected(account));
        save(account, true);
    } else if (item->checkState() == Qt::Unchecked && selected) {
        emit selectAllShown(false);
        save(account, false);
    }
}

void AccountTicks::selectAll(bool selected)
{
    const QList<TraderData *> rows = m_rows();
    for (int row = 0; row < rows.size(); ++row)
        writeBox(row, selected);
    for (TraderData *account : rows) {
        if (shownSelected(account) != selected)
            save(account, selected);
    }
}

void AccountTicks::followRows()
{
    emit selectAllShown(everyOtherSelected(nullptr));
}

bool AccountTicks::shownSelected(const TraderData *account) const
{
    const auto saving = m_saving.constFind(account->tradeId);
    return saving != m_saving.cend() ? saving->selected : account->account.selected;
}

bool AccountTicks::everyOtherSelected(const TraderData *account) const
{
    for (const TraderData *other : m_rows()) {
        if (other != account && !shownSelected(other))
            return false;
    }
    return true;
}

void AccountTicks::save(TraderData *account, bool selected)
{
    AccountModel copy = account->account;
    copy.selected = selected;
    const QString tradeId = account->tradeId;
    // Recorded before saveAccount is called, so that the reply finds its entry however soon it
    // comes.
    Saving &saving = m_saving[tradeId];
    saving.selected = selected;
    ++saving.answersDue;
    QPointer<AccountTicks> self(this);
    m_services.saveAccount(copy, TradeAccountInfoManager::Selected,
                           [self, copy, tradeId](bool stored, const QString &words) {
                               if (self)
                                   self->answered(tradeId, copy, stored, words);
                           });
}

void AccountTicks::answered(const QString &tradeId, const AccountModel &saved, bool stored, const QString &words)
{
    auto saving = m_saving.find(tradeId);
    // With two saves under way the first reply takes answersDue from 2 to 1 and is not the last;
    // the second takes it to 0. A missing entry counts as last.
    const bool last = saving == m_saving.end() || --saving->answersDue <= 0;
    // Must go before showBox and followRows below, which would otherwise still read the requested
    // state instead of the stored one.
    if (last && saving != m_saving.end())
        m_saving.erase(saving);
    if (stored) {
        // Only the tick: a ratio stored meanwhile stays.
        if (const TraderData *record = m_services.traderData->getAccount(tradeId))
            m_services.traderData->editAccount(
                TradeAccountInfoManager::withFields(record->account, saved, TradeAccountInfoManager::Selected));
    } else {
        const QString why = !words.isEmpty() ? words
                                             : tr("账户%1的勾选未能保存到本地数据库，已恢复为保存的状态")
                                                   .arg(saved.accountName);
        LOG(ERROR) << why;
        m_services.addLog(3, why);
    }
    if (!last)
        return;
    // The box shows what is stored again; the account may have left the
    // rows meanwhile.
    const QList<TraderData *> &rows = m_rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row)->tradeId == tradeId)
            showBox(row);
    }
    followRows();
}
