#include "localStrategy/straVWap.h"

#include <easylogging++.h>

bool straVWap::parseParam()
{
    if (model.instrument.instrumentID.isEmpty() || model.product.productID.isEmpty())
        return false;
    const QStringList fields = model.param.split(QLatin1Char(';'));
    if (fields.size() != 5)
        return false;
    volumeStep = fields[0].toInt();
    lotsPerOrder = fields[1].toInt();
    chaseAfterSeconds = fields[2].toInt();
    chaseTicks = fields[3].toInt();
    maxChases = fields[4].toInt();
    totalVolume = model.order.volume;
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
        VWapOrderMark &mark = ownOrders[order.orderRef];
        const int sent = mark.sendCount;
        if (sent > maxChases) {
            if (sent != standingMark) {
                mark.sendCount = standingMark;
                addLog(QStringLiteral("策略追单达到上限：%1，保持挂单").arg(order.orderKey));
            }
            continue;
        }
        if (mark.sentAt.msecsTo(current) < static_cast<qint64>(chaseAfterSeconds) * 1000)
            continue;
        const double price = normalisePrice(withTicks(counterPrice(order.direction, quote), chaseTicks,
                                                      order.direction, model.instrument.priceTick),
                                            model.instrument, quote);
        const int oldRef = order.orderRef;
        resendOrder(order, price, model.order.priceType, [this, oldRef, sent](const strategyOrder &request) {
            ownOrders.insert(request.orderNo, VWapOrderMark{sent + 1, now()});
            addLog(QStringLiteral("策略提交委托：%1的撤单追单：%2 追单次数 %3")
                       .arg(oldRef)
                       .arg(request.description())
                       .arg(sent));
        });
    }

    const int remaining = totalVolume - submittedVolume;
    if (remaining <= 0)
        return;
    if (volumeBaseline == 0) {
        volumeBaseline = quote.volume;
        return;
    }
    if (quote.volume - volumeBaseline < volumeStep)
        return;
    int volume = std::min(remaining, lotsPerOrder);
    if (model.instrument.maxLimitOrderVolume > 0)
        volume = std::min(volume, model.instrument.maxLimitOrderVolume);
    const double price = normalisePrice(counterPrice(model.order.direction, quote), model.instrument, quote);
    const std::optional<strategyOrder> request = sendRequest(price, volume, model.order.priceType);
    if (!request)
        return;
    ownOrders.insert(request->orderNo, VWapOrderMark{1, current});
    submittedVolume += volume;
    addLog(QStringLiteral("策略提交报单：") + request->description());
    volumeBaseline += volumeStep;
}

bool straVWap::ownsOrder(int orderRef) const
{
    return ownOrders.contains(orderRef);
}

std::function<void()> straVWap::releaseOrder(int orderRef)
{
    const VWapOrderMark mark = ownOrders.take(orderRef);
    return [this, orderRef, mark] { ownOrders.insert(orderRef, mark); };
}
