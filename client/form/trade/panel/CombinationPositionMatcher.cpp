/*
 * Turns positions into combination rows by working through the combinations in the order given,
 * against a working copy of the positions called the pool. For each combination, match() collects
 * the long and short entries of both legs, then tries the buy side and the sell side. Each pair
 * found becomes a row, and consume() takes its volume out of the pool. The order of the
 * combinations therefore matters: an earlier one has first claim on contracts that a later one
 * could also use.
 */
#include "form/trade/panel/CombinationPositionMatcher.h"

#include <algorithm>
#include <optional>

QList<CombinationPositionRow> CombinationPositionMatcher::match(qint64 accountId, const QString &accountName,
                                                                const QList<LOCInvestorPositionModel> &positions,
                                                                const QList<CombinationInstrumentModel> &combinations)
{
    QList<CombinationPositionRow> rows;
    // Pairing shrinks this copy, and the caller's list stays untouched.
    QList<LOCInvestorPositionModel> pool = positions;
    for (const CombinationInstrumentModel &combination : combinations) {
        const QString leg1 = combination.leg1.instrumentID;
        const QString leg2 = combination.leg2.instrumentID;
        // Without both ids there is nothing to pair, and a blank id would match positions whose
        // instrument is blank.
        if (leg1.isEmpty() || leg2.isEmpty())
            continue;
        std::optional<LOCInvestorPositionModel> leg1Long, leg1Short, leg2Long, leg2Short;
        // The optionals hold copies, so these lists record which entries must be deducted from the
        // pool once a side is paired.
        QList<LOCInvestorPositionModel> buySide, sellSide;
        for (const LOCInvestorPositionModel &position : pool) {
            if (position.instrumentId == leg1) {
                if (position.direction == LOCTradeDirectionType_Buy) {
                    leg1Long = position;
                    buySide.append(position);
                } else if (position.direction == LOCTradeDirectionType_Sell) {
                    leg1Short = position;
                    sellSide.append(position);
                }
            }
            if (position.instrumentId == leg2) {
                if (position.direction == LOCTradeDirectionType_Sell) {
                    leg2Short = position;
                    buySide.append(position);
                } else if (position.direction == LOCTradeDirectionType_Buy) {
                    leg2Long = position;
                    sellSide.append(position);
                }
            }
        }
        // The smaller leg sets the volume. With leg 1 long 5 at 3500 and leg 2 short 3 at 3450,
        // the row has volume 3 and entry price 50; the pool keeps 2 of leg 1 and loses the leg 2
        // entry.
        const auto pair = [&](const LOCInvestorPositionModel &first, const LOCInvestorPositionModel &second,
                              LOCTradeDirectionType direction, const QList<LOCInvestorPositionModel> &listed) {
            CombinationPositionRow row;
            row.accountId = accountId;
            row.accountName = accountName;
            row.combinationId = combination.instrumentID;
            row.direction = direction;
            row.volume = std::min(first.position, second.position);
            row.entryPrice = first.openAveragePrice - second.openAveragePrice;
            row.profit = first.positionProfitByTrade + second.positionProfitByTrade;
            row.margin = first.margin + second.margin;
            rows.append(row);
            for (const LOCInvestorPositionModel &position : listed)
                consume(pool, position, row.volume);
        };
        // The two sides draw on opposite directions of each leg, so with two different legs the
        // buy pair takes nothing from the copies the sell pair reads.
        if (leg1Long && leg2Short)
            pair(*leg1Long, *leg2Short, LOCTradeDirectionType_Buy, buySide);
        if (leg1Short && leg2Long)
            pair(*leg1Short, *leg2Long, LOCTradeDirectionType_Sell, sellSide);
    }
    return rows;
}

void CombinationPositionMatcher::consume(QList<LOCInvestorPositionModel> &pool, const LOCInvestorPositionModel &listed,
                                         int volume)
{
    // The function returns after the first match, so removing an entry cannot upset the index. An
    // entry used up exactly is removed, so no pairing leaves a zero position behind.
    for (int i = pool.size() - 1; i >= 0; --i) {
        LOCInvestorPositionModel &entry = pool[i];
        if (entry.instrumentId != listed.instrumentId || entry.direction != listed.direction)
            continue;
        if (entry.position > volume)
            entry.position -= volume;
        else if (entry.position == volume)
            pool.removeAt(i);
        return;
    }
}
