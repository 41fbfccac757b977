#include "localStrategy/straSplitTime.h"

#include <easylogging++.h>

bool straSplitTime::parseParam()
{
    if (model.instrument.instrumentID.isEmpty() || model.product.productID.isEmpty())
        return false;
    const QStringList fields = model.param.split(QLatin1Char(';'));
    if (fields.size() != 6)
        return false;
    intervalSeconds = fields[0].toInt();
    lotsPerOrder = fields[1].toInt();
    priceMode = priceModeOf(fields[2]);
    chaseTicks = fields[3].toInt();
    chaseEnabled = fields[4] == QStringLiteral("追");
    maxChases = fields[5].toInt();
    totalVolume = model.order.volume;
    if (intervalSeconds < 1 || lotsPerOrder < 1 || totalVolume < 1) {
        LOG(WARNING) << QStringLiteral("定时拆单参数无效：%1，总数量%2").arg(model.param).arg(totalVolume);
        return false;
    }
    QString price;
    switch (priceMode) {
    case 1:
        price = QString::number(model.order.price, 'g', 6);
        break;
    case 2:
        price = QStringLiteral("最新价");
        break;
    case 3:
        price = QStringLiteral("排队价");
        break;
    default:
        price = QStringLiteral("对手价");
    }
    const QString description = QStringLiteral("每隔%1秒，以价格：%2 下单%3手。%4单 %6次 ，追单超价： %5")
                                    .arg(intervalSeconds)
                                    .arg(price)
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
    if (sliced && lastSliceTime.msecsTo(current) <= static_cast<qint64>(intervalSeconds) * 1000)
        return;
    sliced = true;
    lastSliceTime = current;

    if (chaseEnabled) {
        for (const LOCOrderModel &order : workingOwnOrders(account)) {
            const int sent = ownOrders.value(order.orderRef);
            if (sent > maxChases) {
                if (sent != standingMark) {
                    ownOrders.insert(order.orderRef, standingMark);
                    addLog(QStringLiteral("策略追单达到上限：%1，保持挂单").arg(order.orderKey));
                }
                continue;
            }
            const double base = priceMode == 1 ? order.limitPrice : basePrice(priceMode, model.order, quote);
            const double price = normalisePrice(
                withTicks(base, chaseTicks, model.order.direction, model.instrument.priceTick), model.instrument, quote);
            const int oldRef = order.orderRef;
            resendOrder(order, price, model.order.priceType, [this, oldRef, sent](const strategyOrder &request) {
                ownOrders.insert(request.orderNo, sent + 1);
                addLog(QStringLiteral("策略提交委托：%1的撤单追单：%2 追单次数 %3")
                           .arg(oldRef)
                           .arg(request.description())
                           .arg(sent));
            });
        }
    }

    const int remaining = totalVolume - submittedVolume;
    if (remaining <= 0)
        return;
    int volume = std::min(remaining, lotsPerOrder);
    if (model.instrument.maxLimitOrderVolume > 0)
        volume = std::min(volume, model.instrument.maxLimitOrderVolume);
    const double price = normalisePrice(basePrice(priceMode, model.order, quote), model.instrument, quote);
    const std::optional<strategyOrder> request = sendRequest(price, volume, model.order.priceType);
    if (!request)
        return;
    ownOrders.insert(request->orderNo, 1);
    submittedVolume += volume;
    addLog(QStringLiteral("策略提交报单：") + request->description());
}

bool straSplitTime::ownsOrder(int orderRef) const
{
    return ownOrders.contains(orderRef);
}

std::function<void()> straSplitTime::releaseOrder(int orderRef)
{
    const int mark = ownOrders.take(orderRef);
    return [this, orderRef, mark] { ownOrders.insert(orderRef, mark); };
}
