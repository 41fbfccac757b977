/*
 * Runs an engine's order through a chain of checks that ends at the first failure and fills a
 * Verdict on the way. Reference data comes from the caller's lookups, the account from the trader
 * data and the price from a callback. refusalText words that Verdict afterwards and relies on the
 * fields check had filled by the time it refused.
 */
#include "manager/trade/EngineOrderCheck.h"

#include "manager/trade/TraderDataManager.h"
#include "model/TickPrice.h"

EngineOrderCheck::Verdict EngineOrderCheck::check(TraderDataManager &traders, const Lookups &lookups,
                                                  const Order &order, const Pricing &pricing)
{
    Verdict verdict;
    // Returns a copy of the verdict as filled so far, so a refusal still carries the instrument,
    // product name and account found before it.
    const auto refuse = [&verdict](Refusal refusal) {
        verdict.refusal = refusal;
        return verdict;
    };
    const std::optional<InstrumentModel> instrument = lookups.instrument(order.instrumentId);
    if (!instrument)
        return refuse(UnknownInstrument);
    verdict.instrument = *instrument;
    // Set before the product is looked up, because the texts for an unknown or non-trading product
    // name it.
    verdict.productName = productNameOf(*instrument);
    verdict.account = traders.findTraderDataByID(order.accountKey);
    if (!verdict.account)
        return refuse(UnknownAccount);
    if (!order.accountName.isEmpty() && verdict.account->account.accountName != order.accountName)
        return refuse(AccountNameMismatch);
    if (verdict.account->status != TraderStatus_Normal)
        return refuse(AccountOffline);
    // Either sign is enough: the account's own flag, or the engine's word that the state is not
    // known yet.
    if (verdict.account->settlementUnconfirmed || order.confirmationPending)
        return refuse(SettlementUnconfirmed);
    const std::optional<ProductModel> product = lookups.product(*instrument);
    if (!product)
        return refuse(UnknownProduct);
    if (product->tradeStatus != 2)
        return refuse(ProductNotTrading);
    // The engines form their prices of single-precision quote prices: the
    // price that leaves is put back on the instrument's tick.
    const std::optional<double> formed = pricing(*instrument);
    // A callback without a price and a price that onTick turns down both end as an empty optional,
    // so the one test below covers them.
    const std::optional<double> price = formed ? TickPrice::onTick(*formed, *instrument) : std::nullopt;
    if (!price)
        return refuse(NoPrice);
    verdict.price = *price;
    // This check and the next have side effects in the trader data, so they come after all the
    // plain ones: an order refused earlier leaves no trace there.
    if (traders.orderTest(order.accountKey) != TraderDataManagerTypes::OrderTestProcessingResult_Allow)
        return refuse(OrderForbidden);
    // The guard comes last because it records the order: one that another check refuses must not
    // make a later try look like a repeat. It compares the price already put on the tick. For a
    // replacing order the call is skipped altogether and repeatedSince stays 0.
    if (!order.replacing
        && traders.checkOrderDuplication(order.accountKey, order.instrumentId, order.direction, order.offset,
                                         verdict.price, order.volume, &verdict.repeatedSince))
        return refuse(Duplicate);
    return verdict;
}

QString EngineOrderCheck::refusalText(const Verdict &verdict, const Order &order, const QString &accountName,
                                      const QString &label)
{
    // Without a default label a compiler can warn when a new Refusal has no text; the return after
    // the switch covers values outside the enum.
    switch (verdict.refusal) {
    case Allowed:
        return QString();
    case UnknownInstrument:
        return QStringLiteral("无法找到ID为:%1 的合约，无法执行报单").arg(order.instrumentId);
    case UnknownAccount:
        return QStringLiteral("无法找到ID为:%1 的交易账户，无法执行报单").arg(accountName);
    case AccountNameMismatch:
        return QStringLiteral("交易账户ID为:%1 的账户内部ID不匹配，无法执行报单").arg(accountName);
    case AccountOffline:
        // The status is printed as its number; a verdict that holds no account prints that of
        // TraderStatus_NotConnected.
        return QStringLiteral("交易账户ID为:%1 的状态为:%2，无法执行报单")
            .arg(accountName)
            .arg(int(verdict.account ? verdict.account->status : TraderStatus_NotConnected));
    case SettlementUnconfirmed:
        return QStringLiteral("交易账户ID为:%1 未确认核算单，无法执行报单").arg(accountName);
    case UnknownProduct:
        return QStringLiteral("无法找到ID为:%1 的品种，无法执行报单").arg(verdict.productName);
    case ProductNotTrading:
        return QStringLiteral("品种 %1 非交易时间，无法报单").arg(verdict.productName);
    case NoPrice:
        return label + QStringLiteral("无法获取合约 %1 的有效对手价，无法报单").arg(order.instrumentId);
    case OrderForbidden:
        return label + QStringLiteral("交易账户ID为:%1 的状态为禁止报单，无法执行报单").arg(accountName);
    case Duplicate:
        return label + QStringLiteral("交易账户ID为:%1 重复下单，无法执行报单").arg(accountName);
    }
    return QString();
}

QString EngineOrderCheck::productNameOf(const InstrumentModel &instrument)
{
    return instrument.category == InstrumentModel::Option ? instrument.underlyingProductID : instrument.productID;
}
