/*
 * Runs the start conditions one after another and returns the text of the first that fails. Both
 * legs share accountRefusal for their account, and an empty string means passed, both from that
 * helper and from the whole check. The close instrument is kept after its own check because the
 * product is looked up through it.
 */
#include "localCondOrder/manager/RollOverStartCheck.h"

#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/EngineOrderCheck.h"
#include "manager/trade/TraderDataManager.h"

namespace {

// statusText is UTF-8 with two markers, %1 for the account name and %2 for the status number, so
// each leg can word that refusal its own way. The lookup goes by key; the name serves the texts
// alone.
QString accountRefusal(TraderDataManager &traders, const QString &key, const QString &name, const char *statusText)
{
    const std::optional<TraderData> account = traders.findTraderDataByID(key);
    // This has to come first, as the later checks read through the optional.
    if (!account)
        return QStringLiteral("无法找到ID为:%1 的交易账户，无法启动移仓").arg(name);
    if (account->status != TraderStatus_Normal)
        return QString::fromUtf8(statusText).arg(name, QString::number(int(account->status)));
    if (account->settlementUnconfirmed)
        return QStringLiteral("交易账户ID为:%1 未确认核算单，无法启动移仓").arg(name);
    if (traders.orderTest(key) != TraderDataManagerTypes::OrderTestProcessingResult_Allow)
        return QStringLiteral("交易账户ID为:%1 的状态为禁止报单，无法启动移仓").arg(name);
    return QString();
}

} // namespace

QString RollOverStartCheck::refusal(const CondOrderManagers &managers, PositionStrategyModel &model)
{
    // A slice below one lot would never move anything (and a direct
    // roll-over without interval would slice forever).
    if (model.maxVolumePerOrder < 1)
        return QStringLiteral("单笔上限为:%1手，无法启动移仓").arg(model.maxVolumePerOrder);
    TraderDataManager &traders = managers.traderDataManager();
    const MarketInstrumentManager &instruments = managers.instrumentManager();
    bool found = false;
    // The instrument itself is not needed here; the call is made for the found flag.
    instruments.getInstrument(model.openInstrumentId, &found);
    if (!found)
        return QStringLiteral("无法找到ID为:%1 的合约，无法启动移仓").arg(model.openInstrumentId);
    QString refused = accountRefusal(traders, model.openTradeId, model.openAccountName,
                                     "交易账户ID为:%1 的状态为:%2，无法启动移仓");
    if (!refused.isEmpty())
        return refused;
    // The same flag is used again for this lookup and for the product's, so it must be tested
    // before the next call.
    const InstrumentModel closeInstrument = instruments.getInstrument(model.closeInstrumentId, &found);
    if (!found)
        return QStringLiteral("无法找到ID为:%1 的合约，无法启动移仓").arg(model.closeInstrumentId);
    refused = accountRefusal(traders, model.closeTradeId, model.closeAccountName,
                             "无交易账户ID为:%1 的状态为:%2，无法启动移仓");
    if (!refused.isEmpty())
        return refused;
    // Used in the two refusal texts below; the lookup goes by the instrument.
    const QString productId = EngineOrderCheck::productNameOf(closeInstrument);
    const ProductModel product = managers.productManager().getProductModel(closeInstrument, &found);
    if (!found)
        return QStringLiteral("无法找到ID为:%1 的品种，无法启动移仓").arg(productId);
    // Status 2 alone passes; any other value is refused with the same text.
    if (product.tradeStatus != 2)
        return QStringLiteral("品种 %1 非交易时间，无法启动移仓").arg(productId);
    // Set after the last check, so a refused start leaves the model as it was.
    model.tickDecimals = product.tickDecimals;
    return QString();
}
