#pragma once

#include "model/LocalPriceCondOrderModel.h"

#include <QHash>
#include <QUuid>

// The stop pairs one of whose halves is being fired: while a half's request
// is on its way, neither half is evaluated, so the other cannot close the
// same lots. Counts the halves in flight per pair.
//
// Engine thread only.
class PriceCondPairsInFlight
{
public:
    // A half of the order's pair (if it has one) is now in flight.
    void add(const LocalPriceCondOrderModel &order);
    // That firing ended.
    void release(const LocalPriceCondOrderModel &order);
    bool holds(const LocalPriceCondOrderModel &order) const;

private:
    QHash<QUuid, int> m_halves;
};
