#pragma once

#include "localCondOrder/manager/PriceCondTriggerIndex.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVector>

// The price engine's working orders in the order they were loaded or added,
// with what finds them fast: the position of each id, the positions of each
// instrument's orders and of each stop pair's halves, and the orders of each
// instrument by the price that triggers them (PriceCondTriggerIndex).
//
// An order taken out leaves a hole at its position, so that no other
// order's position changes: taking one out costs the same however many
// orders work, where closing the gap would count every later order afresh
// (and so would erasing its position from its instrument's, which keeps it
// until the instrument has no order left). A hole is no order (id 0, no
// account nor instrument, never normal, so no quote evaluates it); the
// holes are closed up once they are half the list, by compact, which the
// engine calls where it holds no position. Positions stay valid until then.
//
// Engine thread only.
class PriceCondWorkingList
{
public:
    // Slots, holes included: positions run from 0 to size() - 1.
    int size() const { return m_orders.size(); }
    // -1 when the order is not in the list.
    int indexOf(int id) const { return m_positionOf.value(id, -1); }
    const LocalPriceCondOrderModel &at(int position) const { return m_orders.at(position); }
    // To change figures a quote moves (watermark, run count): an order whose
    // state, comparison or price changes goes through replace.
    LocalPriceCondOrderModel &figuresAt(int position) { return m_orders[position]; }
    static bool isHole(const LocalPriceCondOrderModel &order) { return order.id == 0; }

    void clear();
    void append(const LocalPriceCondOrderModel &order);
    // The order at position as a whole, moved to another instrument too.
    void replace(int position, const LocalPriceCondOrderModel &order);
    void setState(int position, LocalCondOrderState state);
    // Leaves a hole at position.
    void takeOut(int position);
    // Closes the holes up once they are half the list; every position
    // handed out before is void then.
    void compact();

    // Whether a working order (normal or paused) uses the instrument.
    bool usesInstrument(const QString &instrumentId) const { return m_ordersOf.contains(instrumentId); }
    // The positions of the instrument's orders in list order; none when it
    // has none.
    QVector<int> positionsOf(const QString &instrumentId) const;
    // The positions of the orders a quote of its instrument (of that tick)
    // may change, in list order.
    QVector<int> candidates(const InstrumentQuoteModel &quote, double tick);
    // After the quote's orders were evaluated: whether each still needs
    // every quote.
    void settle(const QString &instrumentId, const QVector<int> &evaluated);

    // Every slot, holes included (plain planners read the list; a hole
    // belongs to no account).
    const QVector<LocalPriceCondOrderModel> &entries() const { return m_orders; }
    // The orders, without holes.
    QList<LocalPriceCondOrderModel> orders() const;
    // The position of the other half of the order's stop pair; -1 when it
    // has none working. Found among the pair's own orders: a firing costs
    // the same however many orders work.
    int otherHalfOf(const LocalPriceCondOrderModel &order) const;

private:
    void index(int position);
    // The order at position joins, or leaves, its pair's positions.
    void indexPair(int position);
    void unindexPair(int position);
    // The order at position no longer counts for its instrument. forget:
    // its position leaves the instrument's too (the order moved to another
    // instrument); else it stays there, a hole, until the instrument has no
    // order left or the list is compacted.
    void unindex(int position, bool forget);

    // Contiguous: a quote reads its orders' figures from one block.
    QVector<LocalPriceCondOrderModel> m_orders;
    QHash<int, int> m_positionOf;
    // Ascending positions by instrument, holes among them; an instrument is
    // registered for quotes while it has an order.
    QHash<QString, QVector<int>> m_ofInstrument;
    // The number of orders of each instrument that has any.
    QHash<QString, int> m_ordersOf;
    // Ascending positions of the orders of each stop pair (no holes).
    QHash<QUuid, QVector<int>> m_ofPair;
    PriceCondTriggerIndex m_triggerIndex;
    int m_holes = 0;
};
