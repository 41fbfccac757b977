/*
 * Keeps the ticked accounts as a list of trade ids. That list is empty until rebuild() runs and
 * changes only there, so a later tick counts only after the next rebuild(). totalVolume() builds
 * on candidates(), which skips ids that have no record.
 */
#include "form/trade/OrderEntryAccounts.h"

#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/OrderSubmissionDispatch.h"
#include "manager/trade/TraderDataManager.h"

OrderEntryAccounts::OrderEntryAccounts(TraderDataManager &traders)
    : m_traders(traders)
{
}

void OrderEntryAccounts::rebuild()
{
    m_keys.clear();
    for (const TraderData *account : m_traders.getSelectedTraderData())
        m_keys.append(account->tradeId);
}

QList<TraderData *> OrderEntryAccounts::records() const
{
    QList<TraderData *> accounts;
    // Not filtered, unlike candidates(): entry i belongs to key i, so a caller must test each
    // pointer for null.
    for (const QString &key : m_keys)
        accounts.append(m_traders.getAccount(key));
    return accounts;
}

QList<OrderSubmissionPlanner::Candidate> OrderEntryAccounts::candidates() const
{
    QList<OrderSubmissionPlanner::Candidate> candidates;
    for (const QString &key : m_keys) {
        if (const TraderData *account = m_traders.getAccount(key))
            candidates.append(OrderSubmissionDispatch::candidateOf(m_traders, *account));
    }
    return candidates;
}

int OrderEntryAccounts::totalVolume(int entered) const
{
    QList<double> ratios;
    for (const OrderSubmissionPlanner::Candidate &account : candidates())
        ratios.append(account.ratio);
    return OrderEntryPlanner::totalVolume(entered, ratios);
}
