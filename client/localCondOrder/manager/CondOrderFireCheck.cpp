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
    if (!refusal->isEmpty())
        LOG(INFO) << *refusal;
    return false;
}

} // namespace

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
    const char *phase = nullptr;
    switch (product.tradeStatus) {
    case 2:
        return std::nullopt;
    case 0:
        phase = "尚未开始交易";
        break;
    case 1:
        phase = "本阶段交易已经结束";
        break;
    case 3:
        phase = "暂停交易（中间休息）";
        break;
    case 4:
        phase = "无交易";
        break;
    case 5:
        phase = "没有信息";
        break;
    case 6:
        phase = "一天交易的盘后阶段";
        break;
    default:
        return QString();
    }
    return QStringLiteral("品种 %1 %2，无法执行%3触发的报单").arg(name, QString::fromUtf8(phase), engineName);
}

bool CondOrderFireCheck::productAllows(const MarketProductManager &products, const InstrumentModel &instrument,
                                       const QString &engineName)
{
    return allowedLogged(productRefusal(products, instrument, engineName));
}

bool CondOrderFireCheck::productTrading(const MarketProductManager &products, const InstrumentModel &instrument)
{
    return !productRefusal(products, instrument, QString());
}
