/*
 * Decides whether a triggered order may go out, through one group of checks on the account and one
 * on the product's trading phase. The refusal functions return an optional text, and the yes-or-no
 * functions are built on them. The optional has three meanings throughout: no value allows, a text
 * refuses with a reason, and an empty text refuses silently.
 */
#include "localCondOrder/manager/CondOrderFireCheck.h"

#include "manager/market/MarketProductManager.h"
#include "manager/trade/EngineOrderCheck.h"
#include "manager/trade/TraderDataManager.h"

#include <easylogging++.h>

namespace {

bool allowedLogged(const std::optional<QString> &refusal)
{
    if (!refusal)
        return true;
    // An empty text is still a refusal; it only leaves nothing to log.
    if (!refusal->isEmpty())
        LOG(INFO) << *refusal;
    return false;
}

// The phases of a product's trade status but trading (2); none for a status
// without a text of its own.
const char *closedPhaseOf(int tradeStatus)
{
    switch (tradeStatus) {
    case 0:
        return "尚未开始交易";
    case 1:
        return "本阶段交易已经结束";
    case 3:
        return "暂停交易（中间休息）";
    case 4:
        return "无交易";
    case 5:
        return "没有信息";
    case 6:
        return "一天交易的盘后阶段";
    default:
        return nullptr;
    }
}

} // namespace

// The checks run in order and the first failure ends them, so the fields of the account are read
// only once it is known to exist.
std::optional<QString> CondOrderFireCheck::accountRefusal(TraderDataManager &traders, const Order &order)
{
    const std::optional<TraderData> account = traders.findTraderDataByID(order.accountId);
    if (!account)
        return QStringLiteral("无法找到ID为:%1 的交易账户，无法执行报单").arg(order.accountId);
    if (account->status != TraderStatus_Normal) {
        return QStringLiteral("交易账户ID为:%1 的状态为:%2，无法执行报单")
            .arg(order.accountId)
            .arg(int(account->status));
    }
    if (account->settlementUnconfirmed)
        return QStringLiteral("交易账户ID为:%1 未确认核算单，无法执行报单").arg(order.accountId);
    // Runs before the duplicate check, so an order refused here leaves no duplicate record behind.
    if (traders.orderTest(order.accountId) != TraderDataManagerTypes::OrderTestProcessingResult_Allow)
        return QStringLiteral("条件单：交易账户ID为:%1 的状态为禁止报单，无法执行报单").arg(order.accountName);
    if (traders.checkOrderDuplication(order.accountId, order.instrumentId, order.direction, order.offset,
                                      order.price, order.volume))
        return QStringLiteral("条件单：交易账户ID为:%1 重复下单，无法执行报单").arg(order.accountName);
    return std::nullopt;
}

bool CondOrderFireCheck::accountAllows(TraderDataManager &traders, const Order &order)
{
    return allowedLogged(accountRefusal(traders, order));
}

QString CondOrderFireCheck::productNameOf(const InstrumentModel &instrument)
{
    return EngineOrderCheck::productNameOf(instrument);
}

std::optional<QString> CondOrderFireCheck::productRefusal(const MarketProductManager &products,
                                                          const InstrumentModel &instrument,
                                                          const QString &engineName)
{
    const QString name = productNameOf(instrument);
    bool found = false;
    const ProductModel product = products.getProductModel(instrument, &found);
    if (!found)
        return QStringLiteral("无法找到ID为:%1 的品种，无法执行%2触发的报单").arg(name, engineName);
    // For product rb, status 2 returns no value and the order may go. Status 1 returns the closed
    // phase followed by the engine's name. Status 9 has no wording, so the empty text below
    // refuses it without a reason.
    if (product.tradeStatus == 2)
        return std::nullopt;
    const QString phase = closedPhase(products, instrument);
    if (phase.isEmpty())
        return QString();
    return QStringLiteral("%1，无法执行%2触发的报单").arg(phase, engineName);
}

// Looks the product up again instead of taking it from the caller, so it can be used alone; a
// missing product gives an empty text, the same as a trading one.
QString CondOrderFireCheck::closedPhase(const MarketProductManager &products, const InstrumentModel &instrument)
{
    bool found = false;
    const ProductModel product = products.getProductModel(instrument, &found);
    const char *phase = found && product.tradeStatus != 2 ? closedPhaseOf(product.tradeStatus) : nullptr;
    if (!phase)
        return QString();
    return QStringLiteral("品种 %1 %2").arg(productNameOf(instrument), QString::fromUtf8(phase));
}

bool CondOrderFireCheck::productAllows(const MarketProductManager &products, const InstrumentModel &instrument,
                                       const QString &engineName)
{
    return allowedLogged(productRefusal(products, instrument, engineName));
}

bool CondOrderFireCheck::productTrading(const MarketProductManager &products, const InstrumentModel &instrument)
{
    // Tests whether a refusal exists, not whether it has words, so a phase without a text also
    // counts as not trading. The engine name is left empty because the text is thrown away.
    return !productRefusal(products, instrument, QString());
}

// An instrument of the other class is logged, yet the lookup still runs and may find a tick. A
// zero result leaves a price unchanged when added to it, so callers cannot take it for a real
// step.
float CondOrderFireCheck::productTick(const MarketProductManager &products, const InstrumentModel &instrument)
{
    if (instrument.category == InstrumentModel::OtherProductClass)
        LOG(ERROR) << "无法找到合约对应的品种信息";
    bool found = false;
    const ProductModel product = products.getProductModel(instrument, &found);
    if (found)
        return product.tick;
    LOG(ERROR) << "无法找到合约对应的品种信息";
    return 0.0f;
}
