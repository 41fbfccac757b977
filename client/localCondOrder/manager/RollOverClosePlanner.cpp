/*
 * Splits a close slice into orders by today's and yesterday's lots where the exchange tells them
 * apart. pieces asks stillClosable how much the preferred kind can take and gives the remainder to
 * the other offset without checking it against the holdings. stillClosable starts from the held
 * lots and subtracts closes that are working or not yet reported.
 */
#include "localCondOrder/manager/RollOverClosePlanner.h"

#include <QSet>

#include <algorithm>

namespace {

bool isWorking(LOCTradeOrderStatusType status)
{
    return status == LOCTradeOrderStatusType_NoTrade || status == LOCTradeOrderStatusType_PartTraded;
}

} // namespace

QList<RollOverClosePlanner::Piece> RollOverClosePlanner::pieces(const PositionStrategyModel &model,
                                                                const QString &exchange, const TraderData &account,
                                                                const QList<UnreportedClose> &unreported, int volume)
{
    if (exchange != QLatin1String("SHFE") && exchange != QLatin1String("INE"))
        return {{LOCTradeOffsetType_Close, volume, false}};
    const LOCTradeOffsetType firstOffset =
        model.closeTodayFirst ? LOCTradeOffsetType_CloseToday : LOCTradeOffsetType_CloseYesterday;
    const LOCTradeOffsetType restOffset =
        model.closeTodayFirst ? LOCTradeOffsetType_CloseYesterday : LOCTradeOffsetType_CloseToday;
    // For a slice of 5 with 3 lots closable, 3 go with the first offset and 2 with the other; with
    // none closable the whole slice takes the other offset.
    const int first = std::min(stillClosable(model, account, unreported, firstOffset), volume);
    QList<Piece> planned;
    if (first > 0)
        planned.append({firstOffset, first, true});
    if (volume - first > 0)
        planned.append({restOffset, volume - first, false});
    return planned;
}

int RollOverClosePlanner::stillClosable(const PositionStrategyModel &model, const TraderData &account,
                                        const QList<UnreportedClose> &unreported, LOCTradeOffsetType offset)
{
    const LOCTradeDirectionType held =
        model.direction == LOCTradeDirectionType_Sell ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const bool today = offset == LOCTradeOffsetType_CloseToday;
    // Close-today takes today's lots, any other close yesterday's.
    const auto takesSameLots = [today](LOCTradeOffsetType other) {
        return other != LOCTradeOffsetType_Open && (other == LOCTradeOffsetType_CloseToday) == today;
    };
    int lots = 0;
    for (const LOCInvestorPositionModel &position : account.positions) {
        if (position.instrumentId == model.closeInstrumentId && position.direction == held) {
            lots = today ? position.todayVolume : position.yesterdayVolume;
            break;
        }
    }
    // Finished orders are listed too: once the account shows an order's reference, its own status
    // decides, and the unreported copy must not be subtracted again. This loop therefore has to
    // run before the one over unreported.
    QSet<int> listed;
    for (const LOCOrderModel &order : account.orders) {
        // A close trades against the held side, so orders in the held direction freeze none of
        // these lots.
        if (order.instrumentId != model.closeInstrumentId || order.direction == held || !takesSameLots(order.offset))
            continue;
        listed.insert(order.orderRef);
        if (isWorking(order.status))
            lots -= order.volumeRemaining;
    }
    for (const UnreportedClose &close : unreported) {
        if (takesSameLots(close.offset) && !listed.contains(close.orderRef))
            lots -= close.volume;
    }
    // With 10 lots held, 4 remaining in working closes and 3 unreported, 3 are left; when the
    // closes exceed the holding the result is 0, not negative.
    return std::max(0, lots);
}
