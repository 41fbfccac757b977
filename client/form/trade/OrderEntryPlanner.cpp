/*
 * Works out prices, volumes and costs for an order from its arguments alone, keeping no state
 * between calls. Prices fall into absent, present or neither, and the display, the shifted order
 * prices and the quote filter rest on those two tests. Volumes are summed account by account, and
 * where no account can tell, the open maximum and the combination's closable volumes give -1,
 * which callers must keep apart from a real 0.
 */
#include "form/trade/OrderEntryPlanner.h"

#include "model/OrderVolumeRule.h"
#include "util/CodeText.h"

#include <algorithm>

namespace {

// Absent limits of a combination.
const QString kNoLimitText = QStringLiteral("—");

int positionLong(const OrderEntryPlanner::PositionInfo &info)
{
    return info.first.longTodayVolume + info.first.longYesterdayVolume;
}

int positionShort(const OrderEntryPlanner::PositionInfo &info)
{
    return info.first.shortTodayVolume + info.first.shortYesterdayVolume;
}

} // namespace

bool OrderEntryPlanner::isAbsentPrice(double price)
{
    return price >= InstrumentQuoteModel::absentPriceBound;
}

// Not the exact opposite of isAbsentPrice(): NaN fails both tests, so it is neither absent nor
// present.
bool OrderEntryPlanner::isPresentPrice(double price)
{
    return price >= 0.0001 && price < 1e8;
}

std::optional<OrderEntryPlanner::OrderPrices> OrderEntryPlanner::orderPrices(int priceType,
                                                                             const InstrumentQuoteModel &quote,
                                                                             double tick)
{
    // An absent price must not move by a tick: one lying at the bound would drop below it and pass
    // for a real price.
    const auto shifted = [](float price, double by) {
        return isAbsentPrice(price) ? double(price) : double(price) + by;
    };
    // With bid 99.5, ask 100 and tick 0.5, a buy goes at 99.5 as queue price, 100 as counter price
    // and 100.5 as over-price; a sell goes at 100, 99.5 and 99.
    switch (priceType) {
    case QueuePrice:
        return OrderPrices{quote.bidPrice1, quote.askPrice1};
    case CounterPrice:
        return OrderPrices{quote.askPrice1, quote.bidPrice1};
    case MarketPrice:
        return OrderPrices{quote.upperLimitPrice, quote.lowerLimitPrice};
    case LastPrice:
        return OrderPrices{quote.lastPrice, quote.lastPrice};
    case OverPrice:
        return OrderPrices{shifted(quote.askPrice1, tick), shifted(quote.bidPrice1, -tick)};
    default:
        return std::nullopt;
    }
}

QString OrderEntryPlanner::priceText(double price, int decimals, bool combination, bool limit)
{
    if (combination) {
        if (isAbsentPrice(price))
            return limit ? kNoLimitText : QStringLiteral("0");
        return formatPriceText(price, decimals, true);
    }
    return formatPriceText(price, decimals, false);
}

int OrderEntryPlanner::totalVolume(int volume, const QList<double> &effectiveRatios)
{
    int total = 0;
    // The rule is applied to each account's share before summing; applying it to the summed ratios
    // could give another total. An empty list gives 0.
    for (double ratio : effectiveRatios)
        total += OrderVolumeRule::ratioVolume(volume, ratio);
    return total;
}

OrderEntryPlanner::ClosableVolumes OrderEntryPlanner::closableVolumes(const QList<PositionInfo> &positions)
{
    // Starts at 0, so accounts without data leave 0 on both sides, unlike the combination's -1.
    ClosableVolumes result;
    for (const PositionInfo &info : positions) {
        if (!info.second)
            continue;
        result.longVolume += positionLong(info);
        result.shortVolume += positionShort(info);
    }
    return result;
}

OrderEntryPlanner::ClosableVolumes
OrderEntryPlanner::combinationClosableVolumes(const QList<QPair<PositionInfo, PositionInfo>> &legs)
{
    for (const auto &account : legs) {
        if (!account.first.second || !account.second.second)
            continue;
        // Closing a long combination closes leg 1 long and leg 2 short, so the smaller holding
        // decides. With leg 1 at 5 long and 1 short and leg 2 at 2 long and 3 short, this gives 3
        // long and 1 short. Later accounts are not looked at.
        return ClosableVolumes{std::max(0, std::min(positionLong(account.first), positionShort(account.second))),
                               std::max(0, std::min(positionShort(account.first), positionLong(account.second)))};
    }
    return ClosableVolumes{-1, -1};
}

int OrderEntryPlanner::openMaximum(int volumeMultiple, double price, LOCTradeDirectionType direction,
                                   const QList<OpenCapacity> &accounts)
{
    int total = 0;
    bool told = false;
    for (const OpenCapacity &account : accounts) {
        const bool buy = direction == LOCTradeDirectionType_Buy;
        const double byMoney = buy ? account.rate.longMarginRatioByMoney : account.rate.shortMarginRatioByMoney;
        const double byVolume = buy ? account.rate.longMarginRatioByVolume : account.rate.shortMarginRatioByVolume;
        // Multiple 10, price 4000, ratio 0.125 by money, nothing by volume and exchange rate 1
        // make 5000 per contract; 12000 available then opens int(2.4) = 2.
        const double perContract = std::max(volumeMultiple * price * byMoney, byVolume) * account.exchangeRate;
        // A free instrument or a missing rate would make the account's
        // maximum unbounded; it cannot tell.
        if (!(perContract > 0.0))
            continue;
        // Set before the funds are checked, so an account without funds still makes the answer 0
        // rather than -1.
        told = true;
        if (account.available > 0.0)
            total += int(account.available / perContract);
    }
    return told ? total : -1;
}

double OrderEntryPlanner::marginEstimate(int volume, float lastPrice, int volumeMultiple,
                                         const LOCInstrumentMarginRateModel &rate)
{
    const float amount = float(volume) * lastPrice * float(volumeMultiple);
    // For 3 contracts at 4000 with multiple 10 the amount is 120000; a ratio of 0.125 by money
    // gives 15000, which beats 150 from a ratio of 50 by volume.
    return std::max(amount * rate.longMarginRatioByMoney, volume * rate.longMarginRatioByVolume);
}

double OrderEntryPlanner::commissionEstimate(int volume, float lastPrice, int volumeMultiple,
                                             const LOCInstrumentCommissionRateModel &rate)
{
    const float amount = float(volume) * lastPrice * float(volumeMultiple);
    return std::max(amount * rate.openRatioByMoney, volume * rate.openRatioByVolume);
}

bool OrderEntryPlanner::quoteCounts(const InstrumentModel &current, const InstrumentQuoteModel &quote)
{
    // Without the empty check, a quote with no id would match an entry that has no instrument.
    if (current.instrumentID.isEmpty() || quote.instrumentID != current.instrumentID)
        return false;
    // A combination's price can be zero or negative, which the present-price range would refuse.
    return current.category == InstrumentModel::Combination || isPresentPrice(quote.lastPrice);
}

std::optional<int> OrderEntryPlanner::captionVolume(const QString &caption)
{
    const int equals = caption.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    bool ok = false;
    // "<=12" has its "=" at index 1, so the text from index 2, "12", is read. toInt() returns 0 on
    // failure, so only ok tells a real 0 from no number.
    const int volume = caption.mid(equals + 1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return volume;
}
