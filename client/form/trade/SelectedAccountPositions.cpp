/*
 * Narrows the selection to accounts in normal status, reads their positions from the trader data
 * and lets the planner turn them into closable volumes. An ordinary instrument gives one position
 * per account, a combination a pair with one position per leg.
 */
#include "form/trade/SelectedAccountPositions.h"

#include "manager/market/MarketCombinationManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/StringUtil.h"

OrderEntryPlanner::ClosableVolumes SelectedAccountPositions::closable(TraderDataManager &traders,
                                                                      MarketCombinationManager &combinations,
                                                                      const QList<TraderData *> &selected,
                                                                      const QString &instrumentId)
{
    QList<const TraderData *> accounts;
    for (const TraderData *account : selected) {
        // Null entries in the selection are skipped before their status is read.
        if (account && account->status == TraderStatus_Normal)
            accounts.append(account);
    }
    if (!StringUtil::isCombinationInstrumentID(instrumentId)) {
        QList<OrderEntryPlanner::PositionInfo> positions;
        for (const TraderData *account : accounts)
            positions.append(traders.getAccountPositionInfo(account->account.id, instrumentId));
        return OrderEntryPlanner::closableVolumes(positions);
    }
    bool found = false;
    const CombinationInstrumentModel combination = combinations.getCombinationInstrumentModel(instrumentId, &found);
    QList<QPair<OrderEntryPlanner::PositionInfo, OrderEntryPlanner::PositionInfo>> legs;
    for (const TraderData *account : accounts) {
        // An unknown combination leaves legs empty, so its leg ids are never used for a lookup and
        // the planner gets an empty list.
        if (!found)
            break;
        // Both legs come from the same account and stay paired, leg 1 first, so the planner can
        // tell which positions belong together.
        legs.append(qMakePair(traders.getAccountPositionInfo(account->account.id, combination.leg1.instrumentID),
                              traders.getAccountPositionInfo(account->account.id, combination.leg2.instrumentID)));
    }
    return OrderEntryPlanner::combinationClosableVolumes(legs);
}
