/*
 * Looks accounts up by trade id on each call, so a result mirrors the records at that moment and
 * nothing is kept between calls. The selection lookup narrows the accounts to those of its key and
 * lets the key pick a row; the position lookup goes back from a row's item to the account's own
 * record.
 */
#include "form/trade/panel/PositionBookRows.h"

#include "manager/trade/TraderDataManager.h"

#include <QDate>

QList<PositionTableData> PositionBookRows::ofAccounts(const TradePanelServices &services, const QStringList &tradeIds)
{
    TraderDataManager *traderData = services.traderData;
    QList<LOCInvestorPositionModel> positions;
    for (const QString &tradeId : tradeIds) {
        if (const TraderDataManagerTypes::TraderData *account = traderData->getAccount(tradeId))
            positions.append(account->positions);
    }
    return PositionTableBuilder::buildRows(
        positions, true,
        [traderData](const QString &tradeId) -> const TraderDataManagerTypes::TraderData * {
            return traderData->getAccount(tradeId);
        },
        services.reference, QDate::currentDate());
}

std::optional<PositionTableData> PositionBookRows::ofSelection(const TradePanelServices &services,
                                                               const PositionSelectionKey &key)
{
    // A key naming accounts A, A and B yields the ids A and B; a repeated id would make ofAccounts
    // append A's positions twice.
    QStringList tradeIds;
    for (const auto &account : key.accounts) {
        if (!tradeIds.contains(account.first))
            tradeIds.append(account.first);
    }
    return key.rowIn(ofAccounts(services, tradeIds));
}

std::optional<LOCInvestorPositionModel> PositionBookRows::position(const TradePanelServices &services,
                                                                   const PositionTableData &row,
                                                                   const PositionAccountItem &item)
{
    const TraderDataManagerTypes::TraderData *account = services.traderData->getAccount(item.tradeId);
    if (!account)
        return std::nullopt;
    // Instrument and direction come from the merged row, the hedge flag from the item.
    for (const LOCInvestorPositionModel &p : account->positions) {
        if (p.instrumentId == row.position.instrumentId && p.direction == row.position.direction
            && p.hedge == item.hedge)
            return p;
    }
    return std::nullopt;
}
