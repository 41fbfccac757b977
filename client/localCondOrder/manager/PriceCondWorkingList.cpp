/*
 * Keeps the orders in one vector of slots and updates the lookup tables by id, instrument and stop
 * pair alongside each change to it. Adding, replacing or changing the state of an order also
 * invalidates the trigger index, while taking one out leaves that index alone and blanks the slot.
 * A quote takes its positions from candidates, and settle hands the evaluated ones back to the
 * same trigger index. Positions go stale at compact or clear, so none may be held across those
 * calls.
 */
#include "localCondOrder/manager/PriceCondWorkingList.h"

#include "localCondOrder/manager/CondOrderFiringTraits.h"

#include <algorithm>

namespace {

// Below this many holes closing them up is not worth a rebuilt index.
constexpr int fewHoles = 32;

} // namespace

void PriceCondWorkingList::clear()
{
    m_orders.clear();
    m_positionOf.clear();
    m_ofInstrument.clear();
    m_ordersOf.clear();
    m_ofPair.clear();
    m_triggerIndex.invalidate();
    m_holes = 0;
}

void PriceCondWorkingList::append(const LocalPriceCondOrderModel &order)
{
    m_orders.append(order);
    index(m_orders.size() - 1);
    m_triggerIndex.invalidate();
}

void PriceCondWorkingList::replace(int position, const LocalPriceCondOrderModel &order)
{
    // Its place in the trigger index goes with the rebuild.
    const bool moved = m_orders.at(position).instrumentId != order.instrumentId;
    const bool paired = m_orders.at(position).stopLossProfitOrderId != order.stopLossProfitOrderId;
    // Both removals look up the old instrument and pair through the slot, so they must run before
    // the new order overwrites it.
    if (moved)
        unindex(position, true);
    if (paired)
        unindexPair(position);
    m_orders[position] = order;
    if (moved)
        index(position);
    else if (paired)
        indexPair(position);
    m_triggerIndex.invalidate();
}

void PriceCondWorkingList::setState(int position, LocalCondOrderState state)
{
    m_orders[position].condOrderState = state;
    m_triggerIndex.invalidate();
}

void PriceCondWorkingList::takeOut(int position)
{
    // The position must hold an order, since m_holes rises on each call. The instrument, pair and
    // id are read from the slot here, so these removals come before it is blanked.
    unindex(position, false);
    unindexPair(position);
    m_positionOf.remove(m_orders.at(position).id);
    // Never normal: the trigger index may still name the position, and the
    // quote that finds it there passes it by.
    LocalPriceCondOrderModel hole;
    hole.condOrderState = LocalCondOrderState_Triggered;
    m_orders[position] = hole;
    ++m_holes;
}

void PriceCondWorkingList::compact()
{
    // Both conditions must hold: with 100 slots, 40 holes stay (80 < 100) and 50 are closed up,
    // while 20 holes in 30 slots stay because they are fewer than 32.
    if (m_holes < fewHoles || m_holes * 2 < m_orders.size())
        return;
    QVector<LocalPriceCondOrderModel> live;
    live.reserve(m_orders.size() - m_holes);
    for (const LocalPriceCondOrderModel &order : qAsConst(m_orders)) {
        if (!isHole(order))
            live.append(order);
    }
    // The live orders were copied first because this empties m_orders too. It also zeroes the hole
    // count and drops the old positions, so the loop below can register each order afresh at its
    // new one.
    clear();
    m_orders = live;
    for (int position = 0; position < m_orders.size(); ++position)
        index(position);
}

QVector<int> PriceCondWorkingList::candidates(const InstrumentQuoteModel &quote, double tick)
{
    return m_triggerIndex.candidates(m_orders, m_ofInstrument, quote, tick);
}

void PriceCondWorkingList::settle(const QString &instrumentId, const QVector<int> &evaluated)
{
    m_triggerIndex.settle(m_orders, instrumentId, evaluated);
}

QVector<int> PriceCondWorkingList::positionsOf(const QString &instrumentId) const
{
    QVector<int> positions = m_ofInstrument.value(instrumentId);
    // Orders taken out keep their position in the instrument's list, so the holes are filtered
    // from this copy.
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [this](int position) { return isHole(m_orders.at(position)); }),
                    positions.end());
    return positions;
}

QList<LocalPriceCondOrderModel> PriceCondWorkingList::orders() const
{
    QList<LocalPriceCondOrderModel> list;
    list.reserve(m_orders.size() - m_holes);
    for (const LocalPriceCondOrderModel &order : m_orders) {
        if (!isHole(order))
            list.append(order);
    }
    return list;
}

void PriceCondWorkingList::index(int position)
{
    const LocalPriceCondOrderModel &order = m_orders.at(position);
    m_positionOf.insert(order.id, position);
    QVector<int> &positions = m_ofInstrument[order.instrumentId];
    // An appended order has the highest position and lands at the end; one that replace moved to
    // this instrument may belong in the middle, hence the search.
    positions.insert(std::lower_bound(positions.begin(), positions.end(), position), position);
    ++m_ordersOf[order.instrumentId];
    indexPair(position);
}

void PriceCondWorkingList::indexPair(int position)
{
    const QUuid &pair = m_orders.at(position).stopLossProfitOrderId;
    if (pair.isNull())
        return;
    QVector<int> &positions = m_ofPair[pair];
    positions.insert(std::lower_bound(positions.begin(), positions.end(), position), position);
}

void PriceCondWorkingList::unindexPair(int position)
{
    const QUuid &pair = m_orders.at(position).stopLossProfitOrderId;
    const auto it = m_ofPair.find(pair);
    if (it == m_ofPair.end())
        return;
    const auto at = std::lower_bound(it->begin(), it->end(), position);
    if (at != it->end() && *at == position)
        it->erase(at);
    if (it->isEmpty())
        m_ofPair.erase(it);
}

void PriceCondWorkingList::unindex(int position, bool forget)
{
    const QString &instrument = m_orders.at(position).instrumentId;
    const auto count = m_ordersOf.find(instrument);
    if (count == m_ordersOf.end())
        return;
    // With the last order gone the whole position list goes, left-over holes included, so there is
    // no single position left to erase.
    if (--count.value() == 0) {
        m_ordersOf.erase(count);
        m_ofInstrument.remove(instrument);
        return;
    }
    if (!forget)
        return;
    QVector<int> &positions = m_ofInstrument[instrument];
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    if (at != positions.end() && *at == position)
        positions.erase(at);
}

int PriceCondWorkingList::otherHalfOf(const LocalPriceCondOrderModel &order) const
{
    // Orders without a pair are never indexed by pair, so a null id has no other half.
    if (order.stopLossProfitOrderId.isNull())
        return -1;
    for (int position : m_ofPair.value(order.stopLossProfitOrderId)) {
        if (CondOrderFiringTraits<LocalPriceCondOrderModel>::otherHalves(order, m_orders.at(position)))
            return position;
    }
    return -1;
}
