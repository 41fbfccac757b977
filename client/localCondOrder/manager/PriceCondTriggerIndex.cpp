#include "localCondOrder/manager/PriceCondTriggerIndex.h"

#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/PriceCondTriggerRule.h"
#include "model/LocalCondOrderState.h"
#include "model/PriceTickRule.h"

#include <cfloat>
#include <cmath>

#include <algorithm>

namespace {

double comparedPrice(int kind, const InstrumentQuoteModel &quote)
{
    return kind == 0 ? quote.lastPrice : kind == 1 ? quote.bidPrice1 : quote.askPrice1;
}

// The bound a price reaches first, of the base and a stop price that does
// not move (either holds); false when the order has none or no known
// comparison.
bool firstReached(const LocalPriceCondOrderModel &order, double *bound)
{
    if (order.compareCond != 0 && order.compareCond != 1)
        return false;
    bool any = false;
    for (const double price : {order.basePriceCond, order.moveStopLossPrice}) {
        if (!LocalPriceCondOrderModel::isSet(price))
            continue;
        if (!any)
            *bound = price;
        else
            *bound = order.compareCond == 0 ? std::min(*bound, price) : std::max(*bound, price);
        any = true;
    }
    return any;
}

} // namespace

bool PriceCondTriggerIndex::needsEveryQuote(const LocalPriceCondOrderModel &order)
{
    const bool movingStop = order.isStopLossProfit != 0 && LocalPriceCondOrderModel::isSet(order.moveStopLossPrice);
    return order.hitCount > 0 || movingStop;
}

void PriceCondTriggerIndex::rebuild(const QVector<LocalPriceCondOrderModel> &orders,
                                    const QHash<QString, QVector<int>> &ordersOfInstrument)
{
    m_instruments.clear();
    for (auto it = ordersOfInstrument.cbegin(); it != ordersOfInstrument.cend(); ++it) {
        OfInstrument &of = m_instruments[it.key()];
        for (int position : it.value()) {
            const LocalPriceCondOrderModel &order = orders.at(position);
            if (order.condOrderState != LocalCondOrderState_Normal)
                continue;
            if (needsEveryQuote(order)) {
                of.everyQuote.push_back(position);
                continue;
            }
            const int kind = order.condOrderPriceType;
            double bound = 0.0;
            if (kind < 0 || kind > 2 || !firstReached(order, &bound))
                continue;
            if (order.compareCond == 0)
                of.rising[kind].push_back({bound, position});
            else
                of.falling[kind].push_back({bound, position});
        }
        const auto byPrice = [](const Base &a, const Base &b) { return a.price < b.price; };
        for (int kind = 0; kind < 3; ++kind) {
            std::sort(of.rising[kind].begin(), of.rising[kind].end(), byPrice);
            std::sort(of.falling[kind].begin(), of.falling[kind].end(), byPrice);
        }
    }
    m_valid = true;
}

QVector<int> PriceCondTriggerIndex::candidates(const QVector<LocalPriceCondOrderModel> &orders,
                                               const QHash<QString, QVector<int>> &ordersOfInstrument,
                                               const InstrumentQuoteModel &quote, double tick)
{
    if (!m_valid)
        rebuild(orders, ordersOfInstrument);
    QVector<int> positions;
    const auto of = m_instruments.constFind(quote.instrumentID);
    if (of == m_instruments.constEnd())
        return positions;
    // Bases this close beyond the price are taken too: the rule decides, and
    // an order it leaves unmet is left as it was. The rule counts on the
    // decimal the quote's float stands for, which lies within the float's
    // own unit of it.
    const double within = 2 * PriceTickRule::sameWithin(tick);
    positions.reserve(int(of->everyQuote.size()));
    for (int position : of->everyQuote)
        positions.append(position);
    for (int kind = 0; kind < 3; ++kind) {
        const double price = comparedPrice(kind, quote);
        if (!CondOrderPriceRule::isUsable(price))
            continue;
        const double margin = within + std::fabs(price) * FLT_EPSILON;
        // "Greater or equal": every base up to the price; "less or equal":
        // every base down to it.
        const std::vector<Base> &rising = of->rising[kind];
        for (auto base = rising.cbegin(); base != rising.cend() && base->price <= price + margin; ++base)
            positions.append(base->position);
        const std::vector<Base> &falling = of->falling[kind];
        for (auto base = falling.crbegin(); base != falling.crend() && base->price >= price - margin; ++base)
            positions.append(base->position);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void PriceCondTriggerIndex::settle(const QVector<LocalPriceCondOrderModel> &orders, const QString &instrument,
                                   const QVector<int> &evaluated)
{
    // An order added, changed or taken out meanwhile rebuilds it all.
    if (!m_valid)
        return;
    const auto of = m_instruments.find(instrument);
    if (of == m_instruments.end())
        return;
    std::vector<int> &everyQuote = of->everyQuote;
    bool changed = false;
    for (int position : evaluated) {
        // An order taken out meanwhile (a hole) is passed by where it stays.
        if (orders.at(position).condOrderState != LocalCondOrderState_Normal)
            continue;
        const auto at = std::lower_bound(everyQuote.begin(), everyQuote.end(), position);
        const bool listed = at != everyQuote.end() && *at == position;
        if (listed == needsEveryQuote(orders.at(position)))
            continue;
        // An order that starts or ends a run of quotes moves between the
        // lists: the next quote finds it afresh.
        changed = true;
        break;
    }
    if (changed)
        m_valid = false;
}
