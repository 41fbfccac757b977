/*
 * Bounds a firing's close by the lots an account's book leaves free. bookOf copies a running
 * unit's orders and positions, closable nets one pool's held lots against its working closes, and
 * legs asks closable for each pool in turn to split the wanted lots. closable and legs read only
 * the book passed in, so a close sent since the copy counts only if it is added to the book's
 * orders, in the form onItsWay gives.
 */
#include "localCondOrder/manager/FiringCloseBound.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/CloseTodayRule.h"
#include "util/StringUtil.h"

#include <algorithm>

namespace {

bool closing(LOCTradeOffsetType offset)
{
    return offset == LOCTradeOffsetType_Close || offset == LOCTradeOffsetType_CloseToday
        || offset == LOCTradeOffsetType_CloseYesterday;
}

} // namespace

std::optional<FiringCloseBound::Book> FiringCloseBound::bookOf(LOCTradeProcessManager &engine, const QString &tradeId)
{
    const std::shared_ptr<LOCTradeProcessUnit> unit = engine.findUnit(tradeId);
    if (!unit || unit->lifecycle().unitState() != LOCTradeProcessUnit::UnitState_Running)
        return std::nullopt;
    // Under the book's one lock: a close that fills meanwhile is counted
    // once. A close whose returns say it traded before its fills came is
    // out of the positions already, as it is out of the broker's.
    LOCAccountBook::Holdings held = unit->holdingsCopy();
    return Book{std::move(held.orders), std::move(held.positions)};
}

bool FiringCloseBound::separatePools(const MarketInstrumentManager &instruments, const QString &instrumentId)
{
    bool found = false;
    const InstrumentModel instrument = instruments.getInstrument(instrumentId, &found);
    return found && CloseTodayRule::appliesTo(instrument.exchange);
}

std::optional<int> FiringCloseBound::closable(const Book &book, const QString &instrumentId,
                                              LOCTradeDirectionType closingSide, LOCTradeOffsetType offset,
                                              bool separatePools)
{
    if (StringUtil::isCombinationInstrumentID(instrumentId))
        return std::nullopt;
    // Today's pool is the close-today order's where the pools are apart.
    const bool todayPool = offset == LOCTradeOffsetType_CloseToday;
    // With the pools apart, a working plain close and a close-yesterday both draw on the older
    // lots, so each lowers what the other may take and neither touches a close-today.
    const auto inPool = [&](LOCTradeOffsetType other) {
        return !separatePools || (other == LOCTradeOffsetType_CloseToday) == todayPool;
    };
    int lots = 0;
    for (const LOCInvestorPositionModel &position : book.positions) {
        // A close trades against the opposite direction: a sell takes lots of the buy positions,
        // so positions on the closing side itself are passed over.
        if (position.instrumentId != instrumentId || position.direction == closingSide)
            continue;
        if (!separatePools || todayPool)
            lots += std::max(0, position.todayVolume);
        if (!separatePools || !todayPool)
            lots += std::max(0, position.yesterdayVolume);
    }
    // With the pools apart, 5 older lots and a working close-yesterday with 2 remaining leave 3
    // for another close-yesterday; a working close-today changes nothing there.
    for (const LOCOrderModel &order : book.orders) {
        if (order.instrumentId == instrumentId && order.direction == closingSide && isWorking(order.status)
            && closing(order.offset) && inPool(order.offset))
            lots -= std::max(0, order.volumeRemaining);
    }
    // Working closes may exceed the lots held. Without the floor, legs would subtract a negative
    // count and so raise the lots it still seeks.
    return std::max(0, lots);
}

std::optional<QVector<FiringCloseBound::Leg>> FiringCloseBound::legs(const Book &book, const QString &instrumentId,
                                                                    LOCTradeDirectionType closingSide,
                                                                    LOCTradeOffsetType stored, int lots,
                                                                    bool separatePools)
{
    QVector<Leg> legs;
    const QVector<LOCTradeOffsetType> pools = separatePools
                                                  ? QVector<LOCTradeOffsetType>{stored, otherPool(stored)}
                                                  : QVector<LOCTradeOffsetType>{stored};
    // With the pools apart, 5 lots stored as close-today, 2 free today and 4 older give a leg of 2
    // close-today, then one of 3 close-yesterday.
    for (LOCTradeOffsetType pool : pools) {
        const std::optional<int> free = closable(book, instrumentId, closingSide, pool, separatePools);
        if (!free)
            return std::nullopt;
        const int taken = std::min(lots, *free);
        if (taken > 0)
            legs.append({pool, taken});
        lots -= taken;
    }
    return legs;
}

LOCTradeOffsetType FiringCloseBound::poolOffset(LOCTradeOffsetType stored)
{
    return stored == LOCTradeOffsetType_CloseToday ? LOCTradeOffsetType_CloseToday : LOCTradeOffsetType_CloseYesterday;
}

LOCTradeOffsetType FiringCloseBound::otherPool(LOCTradeOffsetType stored)
{
    // Going through poolOffset makes a plain close count as the older pool, so its other pool is
    // today's.
    return poolOffset(stored) == LOCTradeOffsetType_CloseToday ? LOCTradeOffsetType_CloseYesterday
                                                               : LOCTradeOffsetType_CloseToday;
}

// Fills each field closable reads of an order; volume and orderRef play no part in its count.
LOCOrderModel FiringCloseBound::onItsWay(const QString &instrumentId, LOCTradeDirectionType closingSide,
                                         LOCTradeOffsetType offset, int lots, int orderRef)
{
    LOCOrderModel order;
    order.instrumentId = instrumentId;
    order.direction = closingSide;
    order.offset = offset;
    order.status = LOCTradeOrderStatusType_NoTrade;
    order.volume = lots;
    order.volumeRemaining = lots;
    order.orderRef = orderRef;
    return order;
}
