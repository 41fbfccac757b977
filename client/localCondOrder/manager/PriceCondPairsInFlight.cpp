/*
 * Counts firings on their way by stopLossProfitOrderId; an order with a null id is neither counted
 * nor held, and each add needs one release.
 */
#include "localCondOrder/manager/PriceCondPairsInFlight.h"

void PriceCondPairsInFlight::add(const LocalPriceCondOrderModel &order)
{
    if (!order.stopLossProfitOrderId.isNull())
        ++m_halves[order.stopLossProfitOrderId];
}

void PriceCondPairsInFlight::release(const LocalPriceCondOrderModel &order)
{
    if (order.stopLossProfitOrderId.isNull())
        return;
    const auto it = m_halves.find(order.stopLossProfitOrderId);
    // With both halves in flight the count goes 2, 1, 0, and the pair is held until 0.
    if (it != m_halves.end() && --it.value() <= 0)
        m_halves.erase(it);
}

bool PriceCondPairsInFlight::holds(const LocalPriceCondOrderModel &order) const
{
    return !m_halves.isEmpty() && !order.stopLossProfitOrderId.isNull()
        && m_halves.contains(order.stopLossProfitOrderId);
}
