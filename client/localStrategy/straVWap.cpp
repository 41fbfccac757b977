/*
 * Sends slices as the market's traded volume grows and chases those that stay unfilled. parseParam
 * must succeed before step runs. A step first goes through the working orders and re-sends the
 * ones past the delay, then compares the quote's volume with volumeBaseline to decide on a new
 * slice. ownOrders keeps a send count and time for each order, which drive the chase; re-sends
 * leave submittedVolume alone, since their volume was counted with the slice.
 */
#include "localStrategy/straVWap.h"

#include "localStrategy/StrategyPricing.h"

#include <easylogging++.h>

#include <algorithm>

bool straVWap::parseParam()
{
    const QStringList fields = paramFields(5);
    if (fields.isEmpty())
        return false;
    volumeStep = fields[0].toInt();
    lotsPerOrder = fields[1].toInt();
    chaseAfterSeconds = fields[2].toInt();
    chaseTicks = fields[3].toInt();
    maxChases = fields[4].toInt();
    totalVolume = model.order.volume;
    // A volume step of 0 is accepted: once a baseline is set, each step whose quote has not fallen
    // below it may then send a slice.
    if (lotsPerOrder < 1 || volumeStep < 0 || totalVolume < 1) {
        LOG(WARNING) << QStringLiteral("VWAP参数无效：%1，总数量%2").arg(model.param).arg(totalVolume);
        return false;
    }
    const QString description = QStringLiteral("成交量每增加：%1，以对手价报单：%2手，%3秒未成交追单 %4 次超价：%5 ")
                                    .arg(volumeStep)
                                    .arg(lotsPerOrder)
                                    .arg(chaseAfterSeconds)
                                    .arg(maxChases)
                                    .arg(chaseTicks);
    editModel([&](StrategyModel &m) { m.description = description; });
    return true;
}

void straVWap::step()
{
    TraderData account;
    InstrumentQuoteModel quote;
    if (!stepPrologue(totalVolume, account, quote))
        return;
    const QDateTime current = now();

    for (const LOCOrderModel &order : workingOwnOrders(account)) {
        VWapOrderMark &mark = ownOrders[order.orderKey];
        const int sent = mark.sendCount;
        if (requests().reachedChaseLimit(mark.sendCount, maxChases, order.orderKey))
            continue;
        // The delay is met at the exact value: with 3 seconds, 3000 ms is enough.
        if (mark.sentAt.msecsTo(current) < static_cast<qint64>(chaseAfterSeconds) * 1000)
            continue;
        const double price = StrategyPricing::normalisePrice(
            StrategyPricing::withTicks(StrategyPricing::counterPrice(order.direction, quote), chaseTicks,
                                       order.direction, model.instrument.priceTick),
            model.instrument, quote);
        const int oldRef = order.orderRef;
        resendOrder(order, price, model.order.priceType, [this, oldRef, sent](const strategyOrder &request) {
            // The replacement starts its own delay, timed when this callback runs rather than at
            // the start of the step.
            ownOrders.insert(request.orderKey, VWapOrderMark{sent + 1, now()});
            requests().logResend(oldRef, request, QStringLiteral(" 追单次数 %1").arg(sent));
        });
    }

    const int remaining = totalVolume - submittedVolume;
    if (remaining <= 0)
        return;
    // 0 stands for no baseline yet. The first non-zero volume is taken as the start without
    // sending, so trades made before the strategy ran do not trigger a slice.
    if (volumeBaseline == 0) {
        volumeBaseline = quote.volume;
        return;
    }
    // The market counts a new trading day's volume from nothing: the steps
    // are measured from the new count.
    if (quote.volume < volumeBaseline) {
        volumeBaseline = std::max(0, quote.volume);
        return;
    }
    // With a step of 100 and a baseline of 1000, a volume of 1250 sends a slice and moves the
    // baseline to 1100. The next step still sees 150 and sends again; at 1200 the remaining 50 has
    // to wait.
    if (quote.volume - volumeBaseline < volumeStep)
        return;
    const double price = StrategyPricing::normalisePrice(StrategyPricing::counterPrice(model.order.direction, quote),
                                                         model.instrument, quote);
    const std::optional<strategyOrder> request = requests().sendSlice(price, std::min(remaining, lotsPerOrder));
    // The baseline has not moved, so the next step tries the same slice again.
    if (!request)
        return;
    ownOrders.insert(request->orderKey, VWapOrderMark{1, current});
    submittedVolume += request->volume;
    // Moved by one step, not to the current volume, so growth beyond the step counts towards the
    // next slice.
    volumeBaseline += volumeStep;
}

bool straVWap::ownsOrder(const QString &orderKey) const
{
    return ownOrders.contains(orderKey);
}

std::function<void()> straVWap::releaseOrder(const QString &orderKey)
{
    return takeOrder(ownOrders, orderKey);
}
