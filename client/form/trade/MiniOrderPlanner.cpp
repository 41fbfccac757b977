#include "form/trade/MiniOrderPlanner.h"

#include "form/trade/TypedOrderInput.h"
#include "model/CloseTodayRule.h"

#include <algorithm>
#include <cmath>

QStringList MiniOrderPlanner::priceTypeTexts()
{
    return {QStringLiteral("对手价"), QStringLiteral("对手价超一"), QStringLiteral("对手价超二"),
            QStringLiteral("挂单价"), QStringLiteral("市价"),       QStringLiteral("最新价"),
            QStringLiteral("涨停价"), QStringLiteral("跌停价")};
}

bool MiniOrderPlanner::isTypedPrice(const QString &text)
{
    return !priceTypeTexts().contains(text);
}

double MiniOrderPlanner::orderPrice(int index, const QString &text, bool buy, const InstrumentQuoteModel &quote,
                                    const InstrumentModel &instrument)
{
    if (isTypedPrice(text)) {
        const auto typed =
            TypedOrderInput(TypedOrderInput::marketOf(instrument, instrument.priceTick, instrument.tickDecimals, quote))
                .typedPrice(text);
        return typed.refusal ? kNoPrice : typed.price;
    }
    const auto present = [](float price) { return price < float(kNoPrice); };
    // A price moved off an absent quote stays absent.
    const auto beyond = [&](float base, int ticks) {
        if (!present(base))
            return kNoPrice;
        return buy ? double(base) + ticks * instrument.priceTick : double(base) - ticks * instrument.priceTick;
    };
    const auto given = [&](float price) { return present(price) ? double(price) : kNoPrice; };
    const float opposite = buy ? quote.askPrice1 : quote.bidPrice1;
    switch (index) {
    case 0:
        return given(opposite);
    case 1:
        return beyond(opposite, 1);
    case 2:
        return beyond(opposite, 2);
    case 3:
        return given(buy ? quote.bidPrice1 : quote.askPrice1);
    case kMarketPriceIndex:
        return 0;
    case 5:
        return given(quote.lastPrice);
    case 6:
        return instrument.outer ? kNoPrice : given(quote.upperLimitPrice);
    case 7:
        return instrument.outer ? kNoPrice : given(quote.lowerLimitPrice);
    default:
        return kNoPrice;
    }
}

bool MiniOrderPlanner::ready(const InstrumentModel &instrument, const InstrumentQuoteModel &quote)
{
    return !instrument.instrumentID.isEmpty() && instrument.instrumentID == quote.instrumentID;
}

QList<MiniOrderPlanner::CloseRow> MiniOrderPlanner::closeAllRows(const QString &exchange,
                                                                 const PositionDetail &position, double buyPrice,
                                                                 double sellPrice)
{
    QList<CloseRow> candidates;
    if (CloseTodayRule::appliesTo(exchange)) {
        candidates = {
            {LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, position.longTodayVolume, sellPrice},
            {LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseYesterday, position.longYesterdayVolume, sellPrice},
            {LOCTradeDirectionType_Buy, LOCTradeOffsetType_CloseToday, position.shortTodayVolume, buyPrice},
            {LOCTradeDirectionType_Buy, LOCTradeOffsetType_CloseYesterday, position.shortYesterdayVolume, buyPrice},
        };
    } else {
        candidates = {
            {LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close,
             position.longTodayVolume + position.longYesterdayVolume, sellPrice},
            {LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close,
             position.shortTodayVolume + position.shortYesterdayVolume, buyPrice},
        };
    }
    QList<CloseRow> rows;
    for (const CloseRow &row : candidates) {
        if (row.volume > 0 && row.price != kNoPrice)
            rows.append(row);
    }
    return rows;
}

QString MiniOrderPlanner::confirmText(const QString &accountName, const QString &instrumentId,
                                      LOCTradeDirectionType direction, LOCTradeOffsetType offset, int volume,
                                      const QString &priceText)
{
    const QString side = direction == LOCTradeDirectionType_Buy ? QStringLiteral("买入") : QStringLiteral("卖出");
    QString action;
    switch (offset) {
    case LOCTradeOffsetType_Open:
        action = QStringLiteral("开仓");
        break;
    case LOCTradeOffsetType_CloseToday:
        action = QStringLiteral("平今");
        break;
    case LOCTradeOffsetType_CloseYesterday:
        action = QStringLiteral("平昨");
        break;
    default:
        action = QStringLiteral("平仓");
        break;
    }
    return QStringLiteral("账号:%1 %2 %3 %4 %5手\n 价格:%6 投机，确认下单？")
        .arg(accountName, instrumentId, side, action, QString::number(volume), priceText);
}

std::optional<int> MiniOrderPlanner::openableContracts(double available, const MarginQueryEntry &entry,
                                                       int volumeMultiple, double price,
                                                       LOCTradeDirectionType direction)
{
    const bool buy = direction == LOCTradeDirectionType_Buy;
    const double byVolume = buy ? entry.longMarginRatioByVolume : entry.shortMarginRatioByVolume;
    const double byMoney = buy ? entry.longMarginRatioByMoney : entry.shortMarginRatioByMoney;
    const double perContract = std::max(byVolume, volumeMultiple * price * byMoney) * entry.exchangeRate;
    if (!(perContract > 0))
        return std::nullopt;
    return int(std::trunc(available / perContract));
}
