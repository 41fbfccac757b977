/*
 * Works off the total as a chain of child orders, sending the next one only while none of its own
 * is working. parseParam has to succeed first, since it sets the bounds, total and price mode that
 * step reads. A step sends at most one child and records its key in ownOrders, through which
 * ownsOrder and releaseOrder recognise the strategy's orders.
 */
#include "localStrategy/straIceBerg.h"

#include "localStrategy/StrategyPricing.h"

#include <easylogging++.h>

bool straIceBerg::parseParam()
{
    const QStringList fields = paramFields(3);
    if (fields.isEmpty())
        return false;
    upperVolume = fields[0].toInt();
    lowerVolume = fields[1].toInt();
    // A mode of 0 leaves priceMode as it was.
    if (const int mode = StrategyPricing::priceModeOf(fields[2]))
        priceMode = mode;
    totalVolume = model.order.volume;
    // A lower bound of 0 would send orders of volume 0 and one above the
    // upper bound leaves nothing to draw from.
    if (lowerVolume < 1 || upperVolume < lowerVolume || totalVolume < 1) {
        LOG(WARNING) << QStringLiteral("随机冰山参数无效：%1，总数量%2").arg(model.param).arg(totalVolume);
        return false;
    }
    const QString description = QStringLiteral("每次以价格：%1， 数量：(%2 - %3)手报单")
                                    .arg(StrategyPricing::baseText(priceMode, model.order))
                                    .arg(lowerVolume)
                                    .arg(upperVolume);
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
    // A child cancelled by hand that the account lists before its order
    // signal came: no next child.
    if (takeOrderEnds(account->orders))
        return;
    if (!workingOwnOrders(*account).isEmpty())
        return;
    const InstrumentQuoteModel quote = context->getLatestQuote(model.order.instrumentId);
    // Nothing has been changed yet at this point, so a step without a quote can be repeated by the
    // next one.
    if (quote.instrumentID.isEmpty())
        return;
    const int span = upperVolume - lowerVolume + 1;
    // With bounds 5 and 10 the span is 6, so the remainder is 0 to 5 and the draw 5 to 10. The
    // last child may fall below the lower bound: with 3 unsent, min gives 3.
    const int volume = std::min(lowerVolume + static_cast<int>(random() % static_cast<quint32>(span)), unsent);
    const double price = StrategyPricing::normalisePrice(StrategyPricing::basePrice(priceMode, model.order, quote),
                                                         model.instrument, quote);
    if (const std::optional<strategyOrder> request = requests().sendSlice(price, volume)) {
        ownOrders.insert(request->orderKey, 1);
        // Counts the volume the request carries, not the one drawn. Without a request nothing is
        // counted, and a later step draws again.
        submittedVolume += request->volume;
    }
}

bool straIceBerg::ownsOrder(const QString &orderKey) const
{
    return ownOrders.contains(orderKey);
}

std::function<void()> straIceBerg::releaseOrder(const QString &orderKey)
{
    return takeOrder(ownOrders, orderKey);
}
