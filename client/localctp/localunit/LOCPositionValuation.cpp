/*
 * Filters quotes, revalues positions at the accepted price and derives the account's funds from
 * the result. takeQuote merges a quote into the cache and yields a price and an option flag; the
 * two update methods write profits into the matching positions through the shared loop valueEach.
 * recalculateTradingAccount only sums the profits and market values stored in the positions, so it
 * has to run after them to show a new price. Only takeQuote touches the cache; the other methods
 * work on what they are given and on the market managers.
 */
#include "localctp/localunit/LOCPositionValuation.h"

#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "model/InstrumentModel.h"
#include "model/TickPrice.h"
#include "util/StringUtil.h"

#include <easylogging++.h>

#include <algorithm>
#include <cmath>

namespace {

// A quote's price that carries a value: positive and not the absent mark.
bool isQuotedPrice(double price)
{
    return price > 0.0 && price < InstrumentQuoteModel::absentPriceBound;
}

// Two prices differ when they are apart by more than a 100000th of the
// smaller one.
bool pricesDiffer(double a, double b)
{
    // The margin scales with the price: at 3000 a move must exceed 0.03 to count, so 3000.02 is
    // the same price and 3000.2 another. If one price is 0, any other value differs from it.
    return std::fabs(a - b) * 100000.0 > std::min(std::fabs(a), std::fabs(b));
}

// Writes multiple only on success; on false the caller must not use it.
bool volumeMultipleOf(const QString &instrumentId, int *multiple)
{
    bool found = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentId, &found);
    if (!found) {
        LOG(ERROR) << QString("无法获取合约:%1的基本数据").arg(instrumentId);
        return false;
    }
    *multiple = instrument.volumeMultiple;
    return true;
}

// errorText needs two placeholders, %1 for the price and %2 for the instrument, filled in that
// order.
bool acceptedPrice(double price, const QString &instrumentId, const char *errorText)
{
    if (LOCPositionValuation::isValidPrice(price))
        return true;
    LOG(ERROR) << QString(errorText).arg(price, 0, 'g').arg(instrumentId);
    return false;
}

} // namespace

bool LOCPositionValuation::isValidPrice(double price)
{
    // NaN fails both comparisons and is therefore rejected as well.
    return price > minPrice && price < maxPrice;
}

namespace {

// Calls value(position, m, sign) for every position of the instrument whose
// reference data is found; sign is +1 long, -1 short, 0 another direction
// code. True when at least one position was handed over.
template <class Value>
bool valueEach(QList<LOCInvestorPositionModel> &positions, const QString &instrumentId, double price,
               const char *errorText, Value value)
{
    // Checked once before the loop, so a rejected price leaves every position as it was.
    if (!acceptedPrice(price, instrumentId, errorText))
        return false;
    bool valued = false;
    for (LOCInvestorPositionModel &position : positions) {
        if (position.instrumentId != instrumentId)
            continue;
        int m = 0;
        // Without the contract multiplier no profit can be computed; the position keeps its old
        // values, and the result stays false if no other position is valued.
        if (!volumeMultipleOf(instrumentId, &m))
            continue;
        // Set before the direction is looked at: a position with another direction code also makes
        // the result true.
        valued = true;
        const double sign = position.direction == LOCTradeDirectionType_Buy    ? 1.0
                            : position.direction == LOCTradeDirectionType_Sell ? -1.0
                                                                               : 0.0;
        value(position, m, sign);
    }
    return valued;
}

// Mark-to-market profit of the long side by date; a short position earns the
// opposite.
double profitByDate(const LOCInvestorPositionModel &position, int m, double price)
{
    // Lots held from yesterday and lots opened today have their own average prices. With a
    // multiplier of 10 and a price of 3060, 2 lots of yesterday at 3000 give 1200 and 1 lot of
    // today at 3050 gives 100, together 1300; the callers turn this into -1300 for a short
    // position.
    double profit = 0.0;
    if (position.yesterdayVolume > 0)
        profit += position.yesterdayVolume * m * (price - position.yesterdayAveragePrice);
    if (position.todayVolume > 0)
        profit += position.todayVolume * m * (price - position.todayAveragePrice);
    return profit;
}

} // namespace

bool LOCPositionValuation::updateInstrumentPrice(QList<LOCInvestorPositionModel> &positions,
                                                 const QString &instrumentId, double price)
{
    return valueEach(positions, instrumentId, price, "新的价格不正确:%1，不对instrumentID:%2进行持仓更新",
                     [price](LOCInvestorPositionModel &position, int m, double sign) {
                         position.lastPrice = price;
                         // With no known side there is no sign for a profit: only the last price
                         // is updated, the old profits stay.
                         if (sign == 0.0)
                             return;
                         position.optionMarketValue = 0.0;
                         // An emptied position is set to zero explicitly, so that no profit from
                         // its last lots remains in the account's sum.
                         if (position.position == 0) {
                             position.positionProfit = 0.0;
                             position.positionProfitByTrade = 0.0;
                             return;
                         }
                         position.positionProfit = sign * profitByDate(position, m, price);
                         // openCost is subtracted as an amount of money for the whole position,
                         // not as a price per lot. For 3 lots, a multiplier of 10 and a price of
                         // 3060 the value is 91800; against an open cost of 90500 a long position
                         // gains 1300 and a short one loses 1300.
                         position.positionProfitByTrade =
                             sign * (double(m) * price * position.position - position.openCost);
                     });
}

bool LOCPositionValuation::updateOptionInstrumentPrice(QList<LOCInvestorPositionModel> &positions,
                                                       const QString &instrumentId, double price)
{
    // The last price of an option position stays the broker's.
    return valueEach(positions, instrumentId, price, "新的价格不正确:%1，不对期权:%2进行持仓更新",
                     [price](LOCInvestorPositionModel &position, int m, double sign) {
                         // Cleared before the direction check, unlike in the futures valuation: a
                         // position with another direction code ends with zero profits but keeps
                         // its market value.
                         position.positionProfit = 0.0;
                         position.positionProfitByTrade = 0.0;
                         if (sign == 0.0)
                             return;
                         if (position.position == 0) {
                             position.optionMarketValue = 0.0;
                             return;
                         }
                         position.positionProfit = sign * profitByDate(position, m, price);
                         // A written option is a liability: its market value is negative.
                         position.optionMarketValue = sign * position.position * price * m;
                         position.positionProfitByTrade =
                             sign * (double(m) * price * position.position - position.openCost);
                     });
}

void LOCPositionValuation::recalculateTradingAccount(LOCTradingAccountModel &account,
                                                     const QList<LOCInvestorPositionModel> &positions,
                                                     const QList<LOCInstrumentExchangeRate> &rates, int algorithm)
{
    double positionProfit = 0.0;
    double optionMarketValue = 0.0;
    double futuresProfit = 0.0;
    for (const LOCInvestorPositionModel &position : positions) {
        // The rate is looked up by the position's instrument id, which must equal the entry's key
        // exactly; otherwise the profit counts at 1.0.
        const double profit = getInstrumentExchangeRate(rates, position.instrumentId) * position.positionProfit;
        positionProfit += profit;
        optionMarketValue += position.optionMarketValue;
        // Option profit enters the reported floating profit but not the futures profit, from which
        // equity and available funds are computed below.
        if (!StringUtil::isOptionInstrumentID(position.instrumentId))
            futuresProfit += profit;
    }
    account.positionProfit = positionProfit;
    account.optionMarketValue = optionMarketValue;
    account.dynamicEquity =
        futuresProfit + account.staticEquity + account.closeProfit - account.commission + account.cashIn;

    // What of the floating profit the available funds leave out.
    double excluded = futuresProfit;
    // The codes are characters, so algorithm holds 49 for '1', not 1. With '2' a loss of 500 is
    // not excluded and lowers the available funds, while a gain of 500 is excluded and does not
    // raise them. With '3' it is the other way round: excluding a loss of -500 adds it back to the
    // equity.
    if (algorithm == '1' || (algorithm == '3' && futuresProfit > 0) || (algorithm == '2' && futuresProfit < 0))
        excluded = 0.0;
    // An account without equity has no risk ratio (not an infinite one).
    account.hasRiskRatio = account.dynamicEquity != 0.0;
    account.riskRatio = account.hasRiskRatio ? account.currMargin / account.dynamicEquity : 0.0;
    // The equity already contains the futures profit, so subtracting the excluded part cancels it.
    // With an equity of 10500 including a gain of 500, a margin of 3000 and nothing frozen, 7500
    // is available if the gain counts and 7000 if it does not.
    account.available = account.dynamicEquity - excluded - account.currMargin - account.frozenCommission -
                        account.frozenMargin - account.frozenCash;
}

double LOCPositionValuation::getInstrumentExchangeRate(const QList<LOCInstrumentExchangeRate> &rates,
                                                       const QString &instrumentKey)
{
    for (const LOCInstrumentExchangeRate &rate : rates) {
        if (rate.instrumentKey == instrumentKey)
            return rate.exchangeRate;
    }
    return 1.0;
}

bool LOCPositionValuation::isMarketClosed(const QString &instrumentId)
{
    const QString productId = StringUtil::getUnderlyingProductIDFromInstrumentID(instrumentId);
    // An instrument whose product cannot be derived counts as open, which keeps it at its last
    // price.
    if (productId.isEmpty())
        return false;
    MarketProductManager *products = MarketProductManager::instance();
    return products->productTradeStatus(productId) != 0 && !products->isProductTrading(productId);
}

double LOCPositionValuation::valuationPrice(const QString &instrumentId, double lastPrice, double settlementPrice)
{
    // The price tests come first, so the product's status is looked up only when there is a
    // settlement price to use.
    if (settlementPrice > 1.0 && isQuotedPrice(settlementPrice) && isMarketClosed(instrumentId))
        return settlementPrice;
    return lastPrice;
}

bool LOCPositionValuation::takeQuote(const InstrumentQuoteModel &quote, const QStringList &registrations,
                                     double *price, bool *option)
{
    const QString &id = quote.instrumentID;
    // As the decimals the quote's floats stand for: a float widened carries
    // noise that shows in the profits (3398.6f is 3398.60009765625, and 600
    // contracts 8.00 up would read 4800.06).
    const double lastPrice = TickPrice::decimalOf(quote.lastPrice);
    const double settlementPrice = TickPrice::decimalOf(quote.settlementPrice);
    *option = StringUtil::isOptionInstrumentID(id);
    // Spread prices of combinations may be zero or negative.
    const bool gatePassed = !*option && StringUtil::isCombinationInstrumentID(id)
                                ? lastPrice < InstrumentQuoteModel::absentPriceBound
                                : isValidPrice(lastPrice);
    // A quote turned away here leaves the cache and price untouched, though option has already
    // been written. Registrations match in either letter case, while the cache is keyed by the id
    // as the quote spells it.
    if (!gatePassed || !registrations.contains(id, Qt::CaseInsensitive))
        return false;

    auto cached = quoteCache.find(id);
    bool changed = true;
    if (cached == quoteCache.end()) {
        // The first quote is stored as it comes and always counts as a change. Its settlement
        // price may still be absent; valuationPrice then passes over it.
        cached = quoteCache.insert(id, CachedQuote{lastPrice, settlementPrice});
    } else {
        const bool newLast = isQuotedPrice(lastPrice);
        const bool newSettlement = isQuotedPrice(settlementPrice);
        // An option quote counts whenever it carries a price; a futures quote
        // only when a price moved.
        changed = *option ? newLast || newSettlement
                          : (newLast && pricesDiffer(lastPrice, cached->lastPrice)) ||
                                (newSettlement && pricesDiffer(settlementPrice, cached->settlementPrice));
        // A price the quote lacks leaves the cached one standing, so the last price and the
        // settlement price may stem from different quotes. The comparison above must come first,
        // as it needs the old values.
        if (newLast)
            cached->lastPrice = lastPrice;
        if (newSettlement)
            cached->settlementPrice = settlementPrice;
    }
    if (!changed)
        return false;
    *price = valuationPrice(id, cached->lastPrice, cached->settlementPrice);
    // The exact comparison is sound because valuationPrice returns one of its two arguments
    // unchanged; a difference means the settlement price was chosen.
    if (*price != cached->lastPrice) {
        LOG(ERROR) << QString("在非运行时段收到了推送行情。改变持仓合约%1更新价格为结算价:%2")
                          .arg(id)
                          .arg(cached->settlementPrice, 0, 'g');
    }
    return true;
}
