#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

// The working price-conditional orders of each instrument by the price that
// triggers them, so that a quote evaluates only the orders it may change:
// those whose base price it reaches (by the price each compares: last, bid
// or ask; at or above the base for "greater or equal", at or below for "less
// or equal", as PriceCondTriggerRule counts on the tick; a stop price that
// does not move is such a base too) and those every quote
// changes, a moving stop (its watermark follows the last price) or a run of
// quotes under way (a quote that misses ends it). Every other order is left
// as a quote would leave it. Orders of another state than normal, of an
// unknown comparison or price code, or without a base, are never reached.
//
// Positions are those of the engine's working list (PriceCondWorkingList),
// which invalidates the index whenever an order is added or changed, and it
// is built afresh at the next quote; an order taken out leaves a hole that
// is never normal, so its place here needs no rebuild. Engine thread only.
class PriceCondTriggerIndex
{
public:
    void invalidate() { m_valid = false; }

    // The positions a quote of its instrument (of that tick) may change, in
    // list order.
    QVector<int> candidates(const QVector<LocalPriceCondOrderModel> &orders,
                            const QHash<QString, QVector<int>> &ordersOfInstrument,
                            const InstrumentQuoteModel &quote, double tick);
    // After the quote's orders were evaluated: whether each still needs
    // every quote.
    void settle(const QVector<LocalPriceCondOrderModel> &orders, const QString &instrument,
                const QVector<int> &evaluated);

    static bool needsEveryQuote(const LocalPriceCondOrderModel &order);

private:
    struct Base
    {
        double price;
        int position;
    };
    // One instrument's orders; bases in ascending order, by compared price
    // (last, bid, ask).
    struct OfInstrument
    {
        std::vector<Base> rising[3];
        std::vector<Base> falling[3];
        std::vector<int> everyQuote;
    };

    void rebuild(const QVector<LocalPriceCondOrderModel> &orders,
                 const QHash<QString, QVector<int>> &ordersOfInstrument);

    QHash<QString, OfInstrument> m_instruments;
    bool m_valid = false;
};
