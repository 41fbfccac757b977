// LocalPriceCondOrderManager: the evaluation of each quote against the
// working orders of its instrument.
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "localCondOrder/manager/CondOrderDays.h"
#include "localCondOrder/manager/CondOrderFireCheck.h"
#include "localCondOrder/manager/PriceCondFiringPlanner.h"
#include "localCondOrder/manager/PriceCondTriggerRule.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QDateTime>

#include <utility>

#include <easylogging++.h>

namespace {

const QString engineName = QStringLiteral("价格条件单");

} // namespace

bool LocalPriceCondOrderManager::conditionHolds(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote,
                                                const InstrumentModel &instrument)
{
    bool moved = false;
    const bool holds = PriceCondTriggerRule::evaluate(order, quote, instrument.priceTick, &moved);
    if (moved) {
        if (!firing.write(order))
            LOG(ERROR) << "移动止损修改价格条件单时，更新数据库数据时失败...";
        emit signalUpdatePriceCondOrder(order);
    }
    return holds;
}

void LocalPriceCondOrderManager::slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote)
{
    if (!services.loggedIn())
        return;
    if (!working.usesInstrument(quote.instrumentID))
        return;
    // No position is held here: the holes of orders taken out may close up.
    working.compact();
    // Read once per quote, and only when an order of it fires: the clock
    // feeds nothing but the order references.
    std::optional<QDateTime> now;
    QSet<int> overdue;
    // A refusal of the checks before firing shows on the order's row.
    const auto refused = [this](const LocalPriceCondOrderModel &order, const std::optional<QString> &refusal) {
        if (refusal)
            notes.refusal(order, *refusal);
        return refusal.has_value();
    };

    // Every order evaluated here is of the quote's instrument: one lookup.
    bool found = false;
    const InstrumentModel instrument = services.instrumentTable().getInstrument(quote.instrumentID, &found);
    // Only the orders the quote may change, in the order of the working list
    // (a copy, as the index may change while an order fires); without the
    // instrument every order is told why it cannot fire.
    const QVector<int> positions = found ? working.candidates(quote, instrument.priceTick)
                                         : working.positionsOf(quote.instrumentID);
    for (int i : positions) {
        LocalPriceCondOrderModel &order = working.figuresAt(i);
        if (order.condOrderState != LocalCondOrderState_Normal)
            continue;
        if (inFlight(order.id) || firingPairs.holds(order))
            continue;
        if (!found) {
            notes.refusal(order, QStringLiteral("无法找到ID为:%1 的合约，无法执行价格条件单报单").arg(order.instrumentId));
            continue;
        }
        if (!conditionHolds(order, quote, instrument))
            continue;
        // Held back for a mark its database refused: not tried again before
        // the database may be (a quote that meets its condition then).
        if (firing.waitsForStore(order.id))
            continue;
        // Its account's day moved on since the order's: it expires rather
        // than fires (after the walk, which must not see the list change).
        if (CondOrderDays::dayOrderOver(order.validType, order.tradingDay, services.brokerDay(order.accountId))) {
            overdue.insert(order.id);
            continue;
        }
        // The account comes last, after the product, the price and the lots
        // to close: its duplicate guard records what it is asked about, so
        // an order kept back by those must not be refused as its own repeat
        // afterwards. (A cancel-first stop's lots are known once its cancels
        // are.)
        if (refused(order, CondOrderFireCheck::productRefusal(services.productTable(), instrument, engineName)))
            continue;
        const std::optional<double> price = PriceCondFiringPlanner::limitPrice(
            order, quote, instrument.priceTick,
            order.orderPriceType == '4' ? CondOrderFireCheck::productTick(services.productTable(), instrument) : 0.0);
        if (!price) {
            notes.refusal(order, QStringLiteral("价格条件单ID:%1 合约：%2 报单价格所需的行情价格缺失，暂不报单")
                                   .arg(order.id)
                                   .arg(order.instrumentId));
            continue;
        }
        const bool cancelsFirst = order.isStopLossProfit != 0 && order.needCancelOrder;
        // Told once until the order goes out or changes, not on every quote.
        if (const std::optional<QString> nothing = firing.nothingToClose(order, cancelsFirst, true)) {
            notes.showOnce(order, *nothing);
            continue;
        }
        if (refused(order, CondOrderFireCheck::accountRefusal(services.traderData(),
                                                             CondOrderFireCheck::Order::of(order))))
            continue;
        if (!now)
            now = QDateTime::currentDateTime();
        LocalPriceCondOrderModel fired = order;
        fired.orderPrice = *price;
        LOG(INFO) << PriceCondFiringPlanner::triggeredText(order, quote);
        // Its request leaves after the walk, with those of the other orders
        // the quote fires (answers are taken in a later event).
        localPriceCondOrderReqOrderInsert(order.accountId, FiringStep::customNoAt(*now, ++orderSequence), fired, quote);
    }
    // Marked together, then sent together.
    if (!readyToSend.isEmpty())
        firing.fire(std::exchange(readyToSend, QVector<FiringStep::Request>()));
    if (found)
        working.settle(quote.instrumentID, positions);
    if (!overdue.isEmpty())
        expire(overdue);
}
