#include "localStrategy/straIceBerg.h"

#include <easylogging++.h>

bool straIceBerg::parseParam()
{
    if (model.instrument.instrumentID.isEmpty() || model.product.productID.isEmpty())
        return false;
    const QStringList fields = model.param.split(QLatin1Char(';'));
    if (fields.size() != 3)
        return false;
    upperVolume = fields[0].toInt();
    lowerVolume = fields[1].toInt();
    if (const int mode = priceModeOf(fields[2]))
        priceMode = mode;
    totalVolume = model.order.volume;
    // A lower bound of 0 would send orders of volume 0 and one above the
    // upper bound leaves nothing to draw from.
    if (lowerVolume < 1 || upperVolume < lowerVolume || totalVolume < 1) {
        LOG(WARNING) << QStringLiteral("随机冰山参数无效：%1，总数量%2").arg(model.param).arg(totalVolume);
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
    const QString description =
        QStringLiteral("每次以价格：%1， 数量：(%2 - %3)手报单").arg(price).arg(lowerVolume).arg(upperVolume);
    editModel([&](StrategyModel &m) { m.description = description; });
    return true;
}

void straIceBerg::step()
{
    if (finishIfDone(totalVolume))
        return;
    const int unsent = totalVolume - submittedVolume;
    if (unsent <= 0)
        return;
    const std::optional<TraderData> account = context->findAccount(model.order.accountKey);
    if (!account) {
        doStop(QStringLiteral("策略交易账户不存在，停止运行"));
        return;
    }
    if (!workingOwnOrders(*account).isEmpty())
        return;
    const InstrumentQuoteModel quote = context->getLatestQuote(model.order.instrumentId);
    if (quote.instrumentID.isEmpty())
        return;
    const int span = upperVolume - lowerVolume + 1;
    int volume = std::min(lowerVolume + static_cast<int>(random() % static_cast<quint32>(span)), unsent);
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

bool straIceBerg::ownsOrder(int orderRef) const
{
    return ownOrders.contains(orderRef);
}

std::function<void()> straIceBerg::releaseOrder(int orderRef)
{
    const int mark = ownOrders.take(orderRef);
    return [this, orderRef, mark] { ownOrders.insert(orderRef, mark); };
}
