/*
 * Keeps the stored position list in step with account changes and turns it into the panel's rows.
 * applyChange edits the list in place, matching records through sameKeys; buildRows then walks it
 * once, and both a new row and a merge go through mergePosition, so the two display modes share
 * one arithmetic. The row's sums are running totals, which makes the order of the steps inside
 * mergePosition matter. Account and reference data come in through the lookups passed by the
 * caller.
 */
#include "form/trade/panel/PositionTableBuilder.h"

#include <algorithm>

void PositionTableBuilder::applyChange(QList<LOCInvestorPositionModel> &positions,
                                       const QList<LOCInvestorPositionModel> &list, PositionChangeType type)
{
    switch (type) {
    case TraderDataManagerTypes::PositionChangeType_Init:
        // Nothing is replaced or checked for duplicates here: records already stored stay, and the
        // new ones go behind them.
        positions.append(list);
        break;
    case TraderDataManagerTypes::PositionChangeType_Add:
        positions.append(list);
        // Account ids end up descending, and because the sort is stable the positions of one
        // account keep their relative order.
        std::stable_sort(positions.begin(), positions.end(),
                         [](const LOCInvestorPositionModel &a, const LOCInvestorPositionModel &b) {
                             return a.accountId > b.accountId;
                         });
        break;
    case TraderDataManagerTypes::PositionChangeType_Update:
        for (const LOCInvestorPositionModel &changed : list) {
            for (LOCInvestorPositionModel &stored : positions) {
                // Only the first match is overwritten, and a change with no stored match is
                // dropped rather than added.
                if (sameKeys(stored, changed)) {
                    stored = changed;
                    break;
                }
            }
        }
        break;
    case TraderDataManagerTypes::PositionChangeType_Delete:
        for (const LOCInvestorPositionModel &removed : list) {
            // Unlike an update, this takes out every record with the same keys; one that is not
            // stored is no error.
            positions.erase(std::remove_if(positions.begin(), positions.end(),
                                           [&](const LOCInvestorPositionModel &p) { return sameKeys(p, removed); }),
                            positions.end());
        }
        break;
    case TraderDataManagerTypes::PositionChangeType_Refresh:
        for (const LOCInvestorPositionModel &priced : list) {
            for (LOCInvestorPositionModel &stored : positions) {
                if (sameKeys(stored, priced)) {
                    // Only the figures that move with the price are taken over; volumes, margin
                    // and averages stay as the last add or update left them.
                    stored.positionProfit = priced.positionProfit;
                    stored.positionProfitByTrade = priced.positionProfitByTrade;
                    stored.lastPrice = priced.lastPrice;
                    break;
                }
            }
        }
        break;
    }
}

QList<PositionTableData> PositionTableBuilder::buildRows(const QList<LOCInvestorPositionModel> &positions,
                                                         bool merged, const AccountLookup &accounts,
                                                         const ReferenceLookup &reference, const QDate &today)
{
    QList<PositionTableData> rows;
    const TraderData *account = nullptr;
    for (const LOCInvestorPositionModel &p : positions) {
        // Neighbouring positions of one account share a lookup; an unknown account stays null, is
        // asked for again at the next position, and counts with zero equity and no pending closes.
        if (!account || account->tradeId != p.accountId)
            account = accounts(p.accountId);
        const double equity = account ? account->tradingAccount.dynamicEquity : 0.0;
        if (merged) {
            // The hedge flag is not compared, so positions differing only in it share a merged row
            // and stay distinguishable through the row's accounts.
            auto found = std::find_if(rows.begin(), rows.end(), [&](const PositionTableData &row) {
                return row.position.instrumentId == p.instrumentId && row.position.direction == p.direction;
            });
            if (found != rows.end()) {
                mergePosition(*found, p);
                found->dynamicEquity += equity;
                if (account)
                    found->pendingCloseVolume += pendingCloseVolume(p, account->orders);
                continue;
            }
        }
        PositionTableData row;
        mergePosition(row, p);
        if (const std::optional<Reference> ref = reference(p.instrumentId)) {
            // An expiry of "0" leaves daysToExpiry at its default of -1, while a text that does
            // not parse as a date gives 0.
            if (ref->instrument.expireDate != "0") {
                const QDate expiry = QDate::fromString(ref->instrument.expireDate, "yyyyMMdd");
                row.daysToExpiry = expiry.isValid() ? int(today.daysTo(expiry)) : 0;
            }
            row.product = ref->product;
            row.priceDecimals = PriceText::averageDecimals(PriceText::decimals(ref->instrument, ref->product));
        }
        if (account)
            row.pendingCloseVolume = pendingCloseVolume(p, account->orders);
        row.dynamicEquity = equity;
        rows.append(row);
    }
    return rows;
}

void PositionTableBuilder::mergePosition(PositionTableData &row, const LOCInvestorPositionModel &p)
{
    LOCInvestorPositionModel &r = row.position;
    // An empty account list marks a fresh row, so the identity and last price come from the first
    // position merged; the append must stay below this test.
    if (row.accounts.isEmpty()) {
        r.instrumentId = p.instrumentId;
        r.hedge = p.hedge;
        r.direction = p.direction;
        r.lastPrice = p.lastPrice;
        r.accountId = p.accountId;
        r.accountName = p.accountName;
    }
    row.accounts.append({p.accountId, p.accountName, p.position, p.yesterdayVolume, p.todayVolume, p.hedge});
    // The average is weighted with the volume held before this position, so r.position may change
    // only after it. For example, 2 lots at 100 joined by 3 at 110 give (3 * 110 + 2 * 100) / 5 =
    // 106.
    const int total = r.position + p.position;
    // A row whose volumes cancel out has no average; 0 shows as absent.
    r.openAveragePrice = total != 0
        ? (p.position * p.openAveragePrice + r.position * r.openAveragePrice) / total
        : 0.0;
    r.position = total;
    r.closeProfit += p.closeProfit;
    r.positionProfit += p.positionProfit;
    r.positionProfitByTrade += p.positionProfitByTrade;
    r.commission += p.commission;
    r.margin += p.margin;
    r.positionCost += p.positionCost;
    r.openCost += p.openCost;
    r.optionMarketValue += p.optionMarketValue;
    row.positionProfitBase += p.positionProfit * p.exchangeRate;
    row.tradeProfitBase += p.positionProfitByTrade * p.exchangeRate;
    // The same weighting per volume part; today's and yesterday's volumes are added further down
    // because these formulas need the old ones. Without any volume the average stays as it was,
    // which also avoids a division by zero.
    if (r.todayVolume + p.todayVolume > 0) {
        r.todayAveragePrice = (p.todayVolume * p.todayAveragePrice + r.todayVolume * r.todayAveragePrice)
            / (r.todayVolume + p.todayVolume);
    }
    if (r.yesterdayVolume + p.yesterdayVolume > 0) {
        r.yesterdayAveragePrice =
            (p.yesterdayVolume * p.yesterdayAveragePrice + r.yesterdayVolume * r.yesterdayAveragePrice)
            / (r.yesterdayVolume + p.yesterdayVolume);
    }
    r.todayVolume += p.todayVolume;
    r.yesterdayVolume += p.yesterdayVolume;
    if (r.lastPrice != 0.0) {
        // Worked out anew on each merge from the average just updated. With an average of 106 and
        // a last price of 108, a buy row shows 2 and a sell row -2.
        row.profitSpread = r.direction == LOCTradeDirectionType_Buy ? r.lastPrice - r.openAveragePrice
                                                                    : r.openAveragePrice - r.lastPrice;
    }
    if (r.position > 0) {
        const double today = r.todayVolume > 0 ? r.todayVolume * r.todayAveragePrice : 0.0;
        const double older = r.yesterdayVolume > 0 ? r.yesterdayVolume * r.yesterdayAveragePrice : 0.0;
        // Blends the two averages by volume: 2 lots of today at 110 and 3 older ones at 100 give
        // (220 + 300) / 5 = 104.
        row.holdingAveragePrice = (today + older) / r.position;
    }
    r.currencyId = p.currencyId;
}

int PositionTableBuilder::pendingCloseVolume(const LOCInvestorPositionModel &position,
                                             const QList<LOCOrderModel> &orders)
{
    int volume = 0;
    for (const LOCOrderModel &order : orders) {
        const bool closing = order.offset == LOCTradeOffsetType_Close || order.offset == LOCTradeOffsetType_CloseToday;
        // A close trades against the position it reduces, so a buy position is held by sell
        // closes: two working ones with 3 and 2 lots remaining give 5.
        if (isWorking(order.status) && closing && order.instrumentId == position.instrumentId
            && order.direction != position.direction)
            volume += order.volumeRemaining;
    }
    return volume;
}

bool PositionTableBuilder::sameKeys(const LOCInvestorPositionModel &a, const LOCInvestorPositionModel &b)
{
    return a.accountId == b.accountId && a.instrumentId == b.instrumentId && a.direction == b.direction
        && a.hedge == b.hedge;
}
