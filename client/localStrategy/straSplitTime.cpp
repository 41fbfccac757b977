/*
 * Sends a slice on a fixed time grid and, when chasing is on, re-sends its own working orders at
 * the same moments. parseParam fills the settings and must succeed before step runs. In step the
 * interval check gates everything after the prologue: first the chase over earlier orders, then
 * the new slice. ownOrders ties both together, holding a send count per order key, while
 * submittedVolume grows with new slices but not with re-sends.
 */
#include "localStrategy/straSplitTime.h"

#include "localStrategy/StrategyPricing.h"

#include <easylogging++.h>

bool straSplitTime::parseParam()
{
    const QStringList fields = paramFields(6);
    if (fields.isEmpty())
        return false;
    intervalSeconds = fields[0].toInt();
    lotsPerOrder = fields[1].toInt();
    priceMode = StrategyPricing::priceModeOf(fields[2]);
    chaseTicks = fields[3].toInt();
    // Any other text than this one turns chasing off.
    chaseEnabled = fields[4] == QStringLiteral("追");
    maxChases = fields[5].toInt();
    totalVolume = model.order.volume;
    if (intervalSeconds < 1 || lotsPerOrder < 1 || totalVolume < 1) {
        LOG(WARNING) << QStringLiteral("定时拆单参数无效：%1，总数量%2").arg(model.param).arg(totalVolume);
        return false;
    }
    // arg fills the lowest-numbered marker left, so the last value, maxChases, goes to %6,
    // although %6 stands before %5 in the text.
    const QString description = QStringLiteral("每隔%1秒，以价格：%2 下单%3手。%4单 %6次 ，追单超价： %5")
                                    .arg(intervalSeconds)
                                    .arg(StrategyPricing::baseText(priceMode, model.order))
                                    .arg(lotsPerOrder)
                                    .arg(chaseEnabled ? QStringLiteral("追") : QStringLiteral("不追"))
                                    .arg(chaseTicks)
                                    .arg(maxChases);
    editModel([&](StrategyModel &m) { m.description = description; });
    return true;
}

void straSplitTime::step()
{
    TraderData account;
    InstrumentQuoteModel quote;
    if (!stepPrologue(totalVolume, account, quote))
        return;
    const QDateTime current = now();
    // The flag lets the first step through: lastSliceTime is still invalid then, and msecsTo gives
    // 0 for an invalid time, which would count as too early. The interval must be exceeded, not
    // just met: with 5 seconds, 5000 ms still waits and 5001 ms goes on.
    if (sliced && lastSliceTime.msecsTo(current) <= static_cast<qint64>(intervalSeconds) * 1000)
        return;
    sliced = true;
    // Set before anything is sent, so a slice that yields no request waits a full interval before
    // the next attempt.
    lastSliceTime = current;

    if (chaseEnabled) {
        for (const LOCOrderModel &order : workingOwnOrders(account)) {
            int &mark = ownOrders[order.orderKey];
            const int sent = mark;
            if (requests().reachedChaseLimit(mark, maxChases, order.orderKey))
                continue;
            // In mode 1 a re-send starts from the order's own limit price, so the ticks add up
            // from one re-send to the next; in the other modes they are applied to a freshly
            // computed base.
            const double base
                = priceMode == 1 ? order.limitPrice : StrategyPricing::basePrice(priceMode, model.order, quote);
            const double price = StrategyPricing::normalisePrice(
                StrategyPricing::withTicks(base, chaseTicks, model.order.direction, model.instrument.priceTick),
                model.instrument, quote);
            const int oldRef = order.orderRef;
            // The old reference and count are captured by value, so the callback does not depend
            // on the old order's map entry. The replacement is entered with a count one higher: an
            // order marked 1 is followed by one marked 2.
            resendOrder(order, price, model.order.priceType, [this, oldRef, sent](const strategyOrder &request) {
                ownOrders.insert(request.orderKey, sent + 1);
                requests().logResend(oldRef, request, QStringLiteral(" 追单次数 %1").arg(sent));
            });
        }
    }

    const int remaining = totalVolume - submittedVolume;
    if (remaining <= 0)
        return;
    const double price = StrategyPricing::normalisePrice(StrategyPricing::basePrice(priceMode, model.order, quote),
                                                         model.instrument, quote);
    // With a total of 10, 8 submitted and 3 lots per order, the last slice is 2.
    if (const std::optional<strategyOrder> request = requests().sendSlice(price, std::min(remaining, lotsPerOrder))) {
        ownOrders.insert(request->orderKey, 1);
        submittedVolume += request->volume;
    }
}

bool straSplitTime::ownsOrder(const QString &orderKey) const
{
    return ownOrders.contains(orderKey);
}

std::function<void()> straSplitTime::releaseOrder(const QString &orderKey)
{
    return takeOrder(ownOrders, orderKey);
}
